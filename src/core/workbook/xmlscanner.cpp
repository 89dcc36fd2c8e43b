/*
 * Tokenizes XML pulled through a read callback into Start, End, Text and Done tokens. Bytes
 * collect in FBuf from FPos on. fill() appends chunks and compacts the buffer, so positions are
 * kept relative to FPos, and names, attributes and text are views that last only until the next
 * call to next(). Element depth is counted so that input ending early, or an end tag with nothing
 * open, is reported as damaged; a self-closing tag yields Start and then End. Names lose their
 * namespace prefix, and entities are decoded only in text and attribute values that contain '&'.
 */
#include "core/workbook/xmlscanner.h"

#include <cstring>

#include "core/workbook/bytes.h"
#include "core/workbook/messages.h"
#include "core/workbook/workbook.h"

namespace {

// One callback read asks for 64 KiB; kMaxToken bounds the unconsumed bytes allowed before another
// read.
constexpr std::size_t kChunk = 1 << 16;
constexpr std::size_t kMaxToken = std::size_t(64) << 20;  // one tag or one run of text

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view LocalName(std::string_view qualified) {
  const std::size_t colon = qualified.find(':');
  return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

// Encodes one code point, at most 0x10FFFF as decode() ensures. Example: U+00E9 becomes 0xC3 0xA9.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

}  // namespace

TXmlScanner::TXmlScanner(TRead read) : FRead(std::move(read)) {}

// Appends a chunk; false at the end of the input.
bool TXmlScanner::fill() {
  // Drops the consumed prefix once it is at least half the buffer, which resets FPos to 0: offsets
  // from FPos survive this, pointers into FBuf do not. More than kMaxToken unread bytes means one
  // tag or text run is too long, reported as damaged. The buffer grows by a chunk and is cut back
  // to what the callback gave; a read of 0 marks the end.
  if (FEof) return false;
  if (FPos > 0 && FPos >= FBuf.size() / 2) {
    FBuf.erase(0, FPos);
    FPos = 0;
  }
  if (FBuf.size() - FPos > kMaxToken) ThrowDamaged();
  const std::size_t old = FBuf.size();
  FBuf.resize(old + kChunk);
  const qint64 n = FRead(FBuf.data() + old, qint64(kChunk));
  if (n < 0) ThrowDamaged();
  FBuf.resize(old + std::size_t(n));
  if (n == 0) FEof = true;
  return n > 0;
}

// Position of c at or after `from` (relative to FPos, which fill() may move), or npos at the
// end of the input.
std::size_t TXmlScanner::find(char c, std::size_t from) {
  // After a miss the search resumes at the old end, so each byte is scanned once.
  for (;;) {
    const void* hit = std::memchr(FBuf.data() + FPos + from, c, FBuf.size() - FPos - from);
    if (hit) return std::size_t(static_cast<const char*>(hit) - FBuf.data()) - FPos;
    from = FBuf.size() - FPos;
    if (!fill()) return std::string::npos;
  }
}

std::size_t TXmlScanner::findSeq(std::string_view seq, std::size_t from) {
  for (;;) {
    const std::size_t at = std::string_view(FBuf).substr(FPos).find(seq, from);
    if (at != std::string_view::npos) return at;
    // After a miss the search restarts seq.size()-1 bytes before the end, so a sequence split
    // across chunks is still found: a buffer ending in "?" followed by a chunk starting with ">"
    // matches "?>". The result is relative to FPos.
    from = FBuf.size() - FPos >= seq.size() ? FBuf.size() - FPos - seq.size() + 1 : 0;
    if (!fill()) return std::string::npos;
  }
}

void TXmlScanner::decode(std::string_view raw, std::string& out) const {
  out.clear();
  out.reserve(raw.size());
  std::size_t i = 0;
  while (i < raw.size()) {
    // Example: "a&lt;b&#x41;" gives "a<bA". An entity must close within 12 bytes of its '&'. Only
    // the five predefined names and numeric references are known, and a numeric value past
    // 0x10FFFF is damaged.
    const std::size_t amp = raw.find('&', i);
    if (amp == std::string_view::npos) {
      out.append(raw.substr(i));
      break;
    }
    out.append(raw.substr(i, amp - i));
    const std::size_t semi = raw.find(';', amp);
    if (semi == std::string_view::npos || semi - amp > 12) ThrowDamaged();
    const std::string_view ent = raw.substr(amp + 1, semi - amp - 1);
    if (ent == "lt") {
      out += '<';
    } else if (ent == "gt") {
      out += '>';
    } else if (ent == "amp") {
      out += '&';
    } else if (ent == "quot") {
      out += '"';
    } else if (ent == "apos") {
      out += '\'';
    } else if (ent.size() >= 2 && ent[0] == '#') {
      const bool hex = ent[1] == 'x' || ent[1] == 'X';
      char32_t code = 0;
      std::size_t k = hex ? 2 : 1;
      // "&#x;" leaves no digits and is refused here.
      if (k >= ent.size()) ThrowDamaged();
      for (; k < ent.size(); ++k) {
        const char c = ent[k];
        int digit;
        if (c >= '0' && c <= '9')
          digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
          digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
          digit = c - 'A' + 10;
        else
          ThrowDamaged();
        code = code * (hex ? 16 : 10) + char32_t(digit);
        if (code > 0x10FFFF) ThrowDamaged();
      }
      AppendUtf8(out, code);
    } else {
      ThrowDamaged();  // no DTD, so no other entity exists
    }
    i = semi + 1;
  }
}

// Parses the tag starting at FPos + start ('<' of a start tag); false when the input ends
// inside it. On success `end` is just past its '>'.
bool TXmlScanner::parseTag(std::size_t start, std::size_t& end) {
  // Reads positions only, through at(), which fills as needed and returns -1 at the end of input.
  // The views are built once the whole tag is buffered. Attribute values may not contain '<', and
  // a tag without a name is damaged.
  FAttributes.clear();
  std::size_t i = start + 1;
  auto at = [&](std::size_t k) -> int {
    while (FPos + k >= FBuf.size())
      if (!fill()) return -1;
    return static_cast<unsigned char>(FBuf[FPos + k]);
  };
  // Offsets first: the buffer may move while the tag is read.
  std::size_t nameStart = i;
  int c;
  while ((c = at(i)) >= 0 && !IsSpace(char(c)) && c != '>' && c != '/') ++i;
  if (c < 0) return false;
  std::size_t nameEnd = i;
  if (nameEnd == nameStart) ThrowDamaged();
  std::vector<TOffsets>& attrs = FOffsets;
  attrs.clear();
  bool selfClosing = false;
  for (;;) {
    while ((c = at(i)) >= 0 && IsSpace(char(c))) ++i;
    if (c < 0) return false;
    if (c == '>') {
      ++i;
      break;
    }
    if (c == '/') {
      if ((c = at(i + 1)) < 0) return false;
      if (c != '>') ThrowDamaged();
      selfClosing = true;
      i += 2;
      break;
    }
    const std::size_t an = i;
    while ((c = at(i)) >= 0 && c != '=' && !IsSpace(char(c)) && c != '>' && c != '/') ++i;
    if (c < 0) return false;
    const std::size_t anEnd = i;
    while ((c = at(i)) >= 0 && IsSpace(char(c))) ++i;
    if (c < 0) return false;
    if (c != '=' || anEnd == an) ThrowDamaged();
    ++i;
    while ((c = at(i)) >= 0 && IsSpace(char(c))) ++i;
    if (c < 0) return false;
    if (c != '"' && c != '\'') ThrowDamaged();
    const char quote = char(c);
    const std::size_t vs = ++i;
    while ((c = at(i)) >= 0 && c != quote) {
      if (c == '<') ThrowDamaged();
      ++i;
    }
    if (c < 0) return false;
    attrs.push_back({an, anEnd - an, vs, i - vs});
    ++i;
  }
  end = i;
  const char* base = FBuf.data() + FPos;
  FName = LocalName(std::string_view(base + nameStart, nameEnd - nameStart));
  for (const TOffsets& a : attrs)
    FAttributes.push_back(
        {std::string_view(base + a.name, a.nameLen), std::string_view(base + a.value, a.valueLen)});
  // Makes the next call to next() return End with the same FName.
  FPendingEnd = selfClosing;
  return true;
}

TXmlScanner::TToken TXmlScanner::next() {
  // The pending End changes no depth, since its Start was not counted.
  if (FPendingEnd) {
    FPendingEnd = false;
    FAttributes.clear();
    return TToken::End;
  }
  for (;;) {
    if (FPos >= FBuf.size() && !fill()) {
      // A part cut short inside a valid package (closing tags missing) is damaged, never a
      // shorter table.
      if (FDepth != 0 || !FSeenElement) ThrowDamaged();
      return TToken::Done;
    }
    if (FBuf[FPos] != '<') {
      std::size_t lt = find('<', 0);
      // Text at the end of input runs to the end of the buffer. Text without '&' is handed out as
      // a view; otherwise it is decoded into FTextStore.
      if (lt == std::string::npos) lt = FBuf.size() - FPos;
      const std::string_view raw(FBuf.data() + FPos, lt);
      FPos += lt;
      if (raw.find('&') == std::string_view::npos) {
        FText = raw;
      } else {
        decode(raw, FTextStore);
        FText = FTextStore;
      }
      return TToken::Text;
    }
    // Markup: make sure a few bytes are there to tell its kind.
    while (FBuf.size() - FPos < 9 && fill()) {
    }
    const std::string_view head = std::string_view(FBuf).substr(FPos, 9);
    if (head.size() < 2) ThrowDamaged();
    // Only the depth is checked, not the name. Trailing spaces are trimmed and the prefix dropped,
    // and an end tag at depth 0 is damaged.
    if (head[1] == '/') {
      const std::size_t gt = find('>', 2);
      if (gt == std::string::npos) ThrowDamaged();
      std::string_view name(FBuf.data() + FPos + 2, gt - 2);
      while (!name.empty() && IsSpace(name.back())) name.remove_suffix(1);
      FName = LocalName(name);
      FPos += gt + 1;
      if (FDepth == 0) ThrowDamaged();
      --FDepth;
      return TToken::End;
    }
    // Processing instructions and comments are skipped without producing a token.
    if (head[1] == '?') {
      const std::size_t endPi = findSeq("?>", 2);
      if (endPi == std::string::npos) ThrowDamaged();
      FPos += endPi + 2;
      continue;
    }
    if (head.substr(0, 4) == "<!--") {
      const std::size_t endComment = findSeq("-->", 4);
      if (endComment == std::string::npos) ThrowDamaged();
      FPos += endComment + 3;
      continue;
    }
    if (head.substr(0, 9) == "<![CDATA[") {
      const std::size_t endData = findSeq("]]>", 9);
      if (endData == std::string::npos) ThrowDamaged();
      // CDATA content is passed on as Text without entity decoding.
      FText = std::string_view(FBuf.data() + FPos + 9, endData - 9);
      FPos += endData + 3;
      return TToken::Text;
    }
    if (head[1] == '!') ThrowDamaged();  // DOCTYPE and the like have no place in a package part
    std::size_t end = 0;
    // Input ending inside a tag is damaged.
    if (!parseTag(0, end)) ThrowDamaged();
    FPos += end;
    FSeenElement = true;
    // A self-closing element ends at once (the pending End).
    if (!FPendingEnd) ++FDepth;
    return TToken::Start;
  }
}

bool TXmlScanner::attribute(std::string_view localName, std::string& value) const {
  for (const TAttribute& a : FAttributes) {
    // Matches on local name, so "id" finds "r:id", while namespace declarations are passed over.
    // The first match wins, and the value is decoded only when it holds '&'. When nothing matches,
    // the result is false and value is left untouched.
    if (LocalName(a.name) != localName || a.name.substr(0, 6) == "xmlns:") continue;
    if (a.raw.find('&') == std::string_view::npos)
      value.assign(a.raw);
    else
      decode(a.raw, value);
    return true;
  }
  return false;
}
