/*
 * Feeds arbitrary bytes to the .xls reader and reads every cell as text; a TWorkbookError is an
 * expected outcome for bad input, while any other exception or a crash ends the run as a finding.
 */
#include <cstddef>
#include <cstdint>

#include "core/workbook/workbook.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const TSheet sheet =
        ReadXlsBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    for (int r = 0; r < sheet.rowCount(); ++r)
      for (int c = 0; c < sheet.columnCount(r); ++c) (void)sheet.text(r, c);
  } catch (const TWorkbookError&) {
  }
  return 0;
}
