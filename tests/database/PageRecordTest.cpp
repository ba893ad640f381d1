// PageRecord cuts pages out of a DataPacket in memory; no database is involved.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>

#include "tests/database/DataCtlFixture.h"

namespace {

using namespace orlekin;
using namespace orlekin::test;

// A packet of `rows` rows: n = 1..rows and a 50-character text column.
void MakePacket(size_t rows, VARIANT* out) {
  PacketWriter writer({FieldDef{"n", FieldType::Int32}, FieldDef{"s", FieldType::String, 50}});
  for (size_t i = 1; i <= rows; ++i) {
    writer.AddInteger(static_cast<int64_t>(i));
    writer.AddBytes(std::string(50, static_cast<char>('a' + i % 26)));
    writer.EndRow();
  }
  writer.FinishToVariant(out);
}

class PageRecordTest : public DataCtlFixture {
 protected:
  // The first and last n of the page, or "empty string", or "no rows".
  std::string Page(const VARIANT& input, LONG page, LONG size) {
    OwnedVariant result;
    HRESULT hr = dc_->PageRecord(input, page, size, &result.v);
    if (hr != S_OK) return "failed: " + ToAnsi(LastErrorDescription(), CP_UTF8);
    if (result.v.vt == VT_BSTR)
      return SysStringLen(result.v.bstrVal) == 0 ? "empty string" : "other string";
    Rows rows = PacketRows(result.v);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"n", "s"}));
    if (rows.size() == 1) return "no rows";
    return rows[1][0] + ".." + rows.back()[0];
  }
};

TEST_F(PageRecordTest, PagesOfTwentyFiveRows) {
  OwnedVariant input;
  MakePacket(25, &input.v);
  struct Case {
    LONG page, size;
    const char* expected;
  } cases[] = {
      {1, 10, "1..10"},
      {3, 10, "21..25"},
      {4, 10, "empty string"},
      {0, 10, "1..10"},
      {-3, 10, "1..10"},
      {7, 0, "1..25"},
      {-1, 0, "1..25"},
      {1, -5, "no rows"},
      {2, -5, "no rows"},
      {0, -5, "no rows"},
      {-9, -5, "empty string"},
      {26, 1, "empty string"},
      {25, 1, "25..25"},
      // (CurrPage - 1) * PageSize wraps in 32 bits: 65537 * 65536 is 65536, past the rows;
      // 2^31 * 2 wraps to 0, the first page.
      {65538, 65536, "empty string"},
      {INT_MIN + 1, 2, "1..2"},
      {1, INT_MAX, "1..25"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Page(input.v, c.page, c.size), c.expected) << c.page << " x " << c.size;
}

TEST_F(PageRecordTest, PageKeepsTheFieldDefinitions) {
  OwnedVariant input, page;
  MakePacket(3, &input.v);
  ASSERT_EQ(dc_->PageRecord(input.v, 2, 2, &page.v), S_OK);
  PacketView view(PacketBytes(page.v));
  ASSERT_EQ(view.Fields().size(), 2u);
  EXPECT_EQ(view.Fields()[1].Size, 50);
  EXPECT_EQ(view.Fields()[1].Type, FieldType::String);
  EXPECT_EQ(FieldText(view.Fields()[1], view.Value(0, 1)), std::string(50, 'd'));
}

TEST_F(PageRecordTest, NoRows) {
  OwnedVariant input;
  MakePacket(0, &input.v);
  EXPECT_EQ(Page(input.v, 1, 10), "empty string");
  EXPECT_EQ(Page(input.v, 0, 10), "no rows");
  EXPECT_EQ(Page(input.v, 1, 0), "no rows");
}

TEST_F(PageRecordTest, InputThatIsNoDataPacketFailsClearly) {
  OwnedVariant text;
  text.v.vt = VT_BSTR;
  text.v.bstrVal = SysAllocString(u"");
  EXPECT_EQ(Page(text.v, 1, 10).rfind("failed: not a DataPacket", 0), 0u) << Page(text.v, 1, 10);

  OwnedVariant good;
  MakePacket(25, &good.v);
  const std::span<const uint8_t> bytes = PacketBytes(good.v);
  std::mt19937 random(9);
  for (size_t cut : {size_t{0}, size_t{3}, bytes.size() / 2, bytes.size() - 1}) {
    OwnedVariant truncated;
    PacketToVariant(bytes.first(cut), &truncated.v);
    for (LONG size : {0, 10}) {
      std::string page = Page(truncated.v, 1, size);
      EXPECT_TRUE(page.rfind("failed: not a DataPacket", 0) == 0 ||
                  page.rfind("failed: damaged DataPacket", 0) == 0)
          << cut << ": " << page;
    }
  }
  for (int i = 0; i < 20; ++i) {
    std::vector<uint8_t> noise(1 + random() % 400);
    for (uint8_t& b : noise) b = static_cast<uint8_t>(random());
    OwnedVariant junk;
    PacketToVariant(noise, &junk.v);
    EXPECT_EQ(Page(junk.v, 1, 10).rfind("failed: ", 0), 0u);
  }
}

}  // namespace
