#pragma once

#include <QString>
#include <QtEndian>
#include <cstdint>

#include "core/workbook/messages.h"
#include "core/workbook/workbook.h"

// What the binary and XML readers share: little-endian fields and the one error a damaged
// file gives.

[[noreturn]] inline void ThrowDamaged() {
  throw TWorkbookError(QString::fromUtf8(WorkbookText::Damaged));
}

inline std::uint16_t LittleU16(const char* p) { return qFromLittleEndian<std::uint16_t>(p); }
inline std::uint32_t LittleU32(const char* p) { return qFromLittleEndian<std::uint32_t>(p); }
