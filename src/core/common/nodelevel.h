#pragma once

// The part of the school a node of the grade/class tree stands for: the whole school, one
// grade or one class. The class and student lists and the score grids select their rows by it.
enum class TNodeLevel { Root, Grade, Class };
