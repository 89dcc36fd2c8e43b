#pragma once

#include <QString>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// A small streaming XML tokenizer for the parts of an .xlsx package. It reads UTF-8 from a
// callback in chunks, so a large sheet never sits in memory as a whole, and it is several
// times faster than QXmlStreamReader on the bulk of a sheet. It knows elements, attributes,
// text, the five predefined entities and character references, CDATA, comments and
// processing instructions; names are reported without their namespace prefix. Documents
// with a DOCTYPE are refused. Malformed input throws TWorkbookError, and so does input that
// ends before its root element is closed.
class TXmlScanner {
 public:
  enum class TToken { Start, End, Text, Done };
  // Fills the buffer with up to `size` bytes; returns the count, 0 at the end, -1 on error.
  using TRead = std::function<qint64(char* data, qint64 size)>;

  explicit TXmlScanner(TRead read);

  TToken next();
  // The element's local name (Start, End). Valid until the next call of next().
  std::string_view name() const { return FName; }
  // Text with entities resolved (Text). Valid until the next call of next().
  std::string_view text() const { return FText; }
  // An attribute of the current Start element by local name, entities resolved.
  bool attribute(std::string_view localName, std::string& value) const;

 private:
  struct TAttribute {
    std::string_view name;
    std::string_view raw;
  };
  bool fill();
  std::size_t find(char c, std::size_t from);
  std::size_t findSeq(std::string_view seq, std::size_t from);
  bool parseTag(std::size_t start, std::size_t& end);
  void decode(std::string_view raw, std::string& out) const;

  TRead FRead;
  std::string FBuf;
  std::size_t FPos = 0;
  bool FEof = false;
  bool FPendingEnd = false;
  bool FSeenElement = false;
  int FDepth = 0;  // elements open
  std::string_view FName;
  std::string_view FText;
  std::string FTextStore;
  std::vector<TAttribute> FAttributes;
  struct TOffsets {
    std::size_t name, nameLen, value, valueLen;
  };
  std::vector<TOffsets> FOffsets;
};
