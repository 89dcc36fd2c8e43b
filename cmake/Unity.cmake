# Unity builds: a target's files are compiled four at a time as one, so the precompiled header
# is loaded and the project's own headers are parsed once per four files instead of once per
# file. Names in a file's anonymous namespace are therefore shared with up to three other files
# of the target: give each file-local helper or constant a name no other file of the target uses
# (test `unity_names` checks), and put a helper two files need in a header. GCC's warning about
# a type from an anonymous namespace inside an included file does not apply here, so it is off.
function(brenlow_unity target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 4)
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
endfunction()
