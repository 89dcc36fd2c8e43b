#pragma once

// The Chinese texts of workbook errors, shared by the readers, the writer and their tests.
namespace WorkbookText {
inline constexpr const char* FileMissing = "文件不存在";
inline constexpr const char* NotAFile = "不是文件";
inline constexpr const char* CannotOpen = "无法打开文件";
inline constexpr const char* NotWorkbook = "不是有效的Excel文件";
inline constexpr const char* Damaged = "Excel文件已损坏";
// %1 is the cell, such as "B12".
inline constexpr const char* FormulaWithoutResult =
    "单元格%1的公式没有计算结果(文件由不计算公式的程序生成),请用Excel或WPS打开此文件并保存后再导入";
// %1 is the cell: a text cell whose number into the shared texts is empty, not a number or
// past their end.
inline constexpr const char* BadSharedString = "Excel文件已损坏:单元格%1的共享文本编号为空或无效";
inline constexpr const char* Encrypted = "文件已加密,请在Excel中取消密码后再导入";
inline constexpr const char* UnsupportedVersion = "不支持的Excel版本(%1)";
inline constexpr const char* NoWorksheet = "工作簿中没有工作表";
inline constexpr const char* TooLarge = "工作表过大";
inline constexpr const char* BinaryNamedXml = "文件是Excel 97-2003格式(.xls),与扩展名不符";
inline constexpr const char* XmlNamedBinary = "文件是Excel 2007及以上格式(.xlsx),与扩展名不符";
inline constexpr const char* TooManyRows = "超过Excel 97-2003格式的最大行数(65536行)";
inline constexpr const char* TooManyColumns = "超过Excel 97-2003格式的最大列数(256列)";
inline constexpr const char* TextTooLong = "文本过长(超过32767个字符)";
inline constexpr const char* InvalidDate = "无效的日期";
inline constexpr const char* SaveFailed = "保存文件失败:";
}  // namespace WorkbookText
