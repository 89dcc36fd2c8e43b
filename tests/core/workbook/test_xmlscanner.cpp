#include <gtest/gtest.h>

#include <cstring>

#include "core/workbook/workbook.h"
#include "core/workbook/xmlscanner.h"

namespace {

// The token stream of a document, read `chunk` bytes at a time.
std::string Tokens(const std::string& doc, qint64 chunk) {
  std::size_t pos = 0;
  TXmlScanner xml([&](char* data, qint64 size) -> qint64 {
    const qint64 n = std::min<qint64>({size, chunk, qint64(doc.size() - pos)});
    std::memcpy(data, doc.data() + pos, std::size_t(n));
    pos += std::size_t(n);
    return n;
  });
  std::string out, value;
  for (auto t = xml.next(); t != TXmlScanner::TToken::Done; t = xml.next()) {
    switch (t) {
      case TXmlScanner::TToken::Start:
        out += "<" + std::string(xml.name());
        for (const char* a : {"r", "t", "id", "v"})
          if (xml.attribute(a, value)) out += std::string(" ") + a + "=" + value;
        out += ">";
        break;
      case TXmlScanner::TToken::End:
        out += "</" + std::string(xml.name()) + ">";
        break;
      case TXmlScanner::TToken::Text:
        out += "[" + std::string(xml.text()) + "]";
        break;
      case TXmlScanner::TToken::Done:
        break;
    }
  }
  return out;
}

}  // namespace

TEST(XmlScanner, TokensAlikeWhateverTheChunkSize) {
  const std::string doc =
      "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<x:sheet xmlns:x=\"urn:x\" xmlns:r=\"urn:r\"><!-- a > comment -->"
      "<c r='A1' t=\"s\" v=\"a&gt;b&amp;&#x4E2D;&#25991;\"/><x:v>1 &lt; 2</x:v>"
      "<t r:id=\"rId1\" >&quot;&apos;</t ><![CDATA[<raw & text>]]><e/></x:sheet>";
  const std::string whole = Tokens(doc, 1 << 20);
  EXPECT_EQ(whole,
            "[\xEF\xBB\xBF][\n]<sheet><c r=A1 t=s v=a>b&中文></c><v>[1 < 2]</v><t id=rId1>"
            "[\"']</t>[<raw & text>]<e></e></sheet>");
  for (qint64 chunk : {1, 2, 3, 7, 64}) EXPECT_EQ(Tokens(doc, chunk), whole) << chunk;
}

TEST(XmlScanner, RefusesMalformedInput) {
  for (const char* doc :
       {"<a><b", "<a b=c/>", "<a b=\"x</a>", "<!DOCTYPE a [<!ENTITY x \"y\">]><a/>",
        "<a>&unknown;</a>", "<a>&#xZZ;</a>", "<a>&#x110000;</a>", "<>", "<a b></a>", "<!-- open"}) {
    EXPECT_THROW(Tokens(doc, 4), TWorkbookError) << doc;
  }
}
