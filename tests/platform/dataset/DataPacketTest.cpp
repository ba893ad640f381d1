#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "orlekin/ComApi.h"
#include "orlekin/DataSet.h"

namespace orlekin {
namespace {

using Row = std::vector<FieldValue>;

std::vector<uint8_t> Build(const std::vector<FieldDef>& fields, const std::vector<Row>& rows) {
  PacketWriter w(fields);
  for (const Row& r : rows) {
    for (const FieldValue& v : r) w.Add(v);
    w.EndRow();
  }
  return w.Finish();
}

// One field of every type, the first Double a currency one.
std::vector<FieldDef> EveryType() {
  return {{"i16", FieldType::Int16},          {"i32", FieldType::Int32},
          {"i64", FieldType::Int64},          {"money", FieldType::Double, 0, 19, 4, true},
          {"dec", FieldType::Decimal, 0, 10, 2}, {"fix", FieldType::FixedString, 8},
          {"名称", FieldType::String, 50},     {"flag", FieldType::Boolean},
          {"d", FieldType::Date},             {"t", FieldType::Time},
          {"dt", FieldType::DateTime},        {"bin", FieldType::Blob},
          {"memo", FieldType::Memo}};
}

Row FullRow() {
  return {int64_t{-32768}, int64_t{INT32_MIN}, int64_t{INT64_MAX}, 12.5, std::string("-123.45"),
          std::string("ABCDEFGH"), std::string("中文\n\t\"x\""), true, int64_t{-1},
          int64_t{86'399'999'999}, int64_t{-1}, std::string("\0\xff\x01", 3), std::string("")};
}

TEST(DataPacket, EveryTypeAndNullRoundTrip) {
  const auto fields = EveryType();
  const Row nulls(fields.size());
  const auto bytes = Build(fields, {FullRow(), nulls, FullRow()});
  PacketView view(bytes);
  ASSERT_EQ(view.RowCount(), 3u);
  ASSERT_EQ(view.Fields().size(), fields.size());
  for (size_t i = 0; i < fields.size(); ++i) {
    const FieldDef& f = view.Fields()[i];
    EXPECT_EQ(f.Name, fields[i].Name);
    EXPECT_EQ(f.Type, fields[i].Type) << f.Name;
    EXPECT_EQ(f.Size, fields[i].Size) << f.Name;
    EXPECT_EQ(f.Precision, fields[i].Precision) << f.Name;
    EXPECT_EQ(f.Scale, fields[i].Scale) << f.Name;
    EXPECT_EQ(f.Currency, fields[i].Currency) << f.Name;
  }
  EXPECT_EQ(view.Row(0), FullRow());
  EXPECT_EQ(view.Row(1), nulls);
  EXPECT_EQ(view.Value(2, 6), FieldValue(std::string("中文\n\t\"x\"")));
  EXPECT_EQ(RecordSet::FromPacket(bytes).ToPacket(), bytes);
}

TEST(DataPacket, NoFieldsAndNoRows) {
  const auto noFields = Build({}, {{}, {}});
  PacketView none(noFields);
  EXPECT_EQ(none.RowCount(), 2u);
  EXPECT_TRUE(none.Row(1).empty());
  const auto noRows = Build({{"a", FieldType::Int32}}, {});
  PacketView empty(noRows);
  EXPECT_EQ(empty.RowCount(), 0u);
  EXPECT_THROW(empty.Row(0), std::out_of_range);
}

TEST(DataPacket, LargeValuesAndManyRowsCrossBlocks) {
  std::string big(3 * 1024 * 1024 + 17, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 131);
  std::vector<Row> rows;
  for (int i = 0; i < 20000; ++i) rows.push_back({int64_t{i}, std::string(i % 50, 'x')});
  rows.insert(rows.begin() + 7000, Row{int64_t{-1}, big});
  const auto bytes = Build({{"n", FieldType::Int32}, {"b", FieldType::Blob}}, rows);
  PacketView view(bytes);
  ASSERT_EQ(view.RowCount(), rows.size());
  for (size_t i = 0; i < rows.size(); i += 997) EXPECT_EQ(view.Row(i), rows[i]) << i;
  EXPECT_EQ(view.Value(7000, 1), FieldValue(big));
  EXPECT_EQ(view.Row(rows.size() - 1), rows.back());
}

TEST(DataPacket, WriterRejectsValuesThatDoNotFit) {
  struct Case {
    FieldType type;
    FieldValue value;
  } cases[] = {
      {FieldType::Int32, std::string("1")},
      {FieldType::Int16, int64_t{32768}},
      {FieldType::Int32, int64_t{1} << 31},
      {FieldType::Boolean, int64_t{1}},
      {FieldType::Int32, true},
      {FieldType::Time, int64_t{3'600'000'000'000}},
      {FieldType::Time, -int64_t{3'600'000'000'000}},
      {FieldType::String, int64_t{1}},
      {FieldType::Date, 1.5},
      {FieldType::Blob, 2.0},
  };
  for (const Case& c : cases) {
    PacketWriter w({{"f", c.type}});
    EXPECT_THROW(w.Add(c.value), std::invalid_argument) << FieldTypeName(c.type);
  }
  // The fast integer path checks each type's own range, both ends.
  struct Edge {
    FieldType type;
    int64_t low, high;
  } edges[] = {
      {FieldType::Boolean, 0, 1},
      {FieldType::Int16, INT16_MIN, INT16_MAX},
      {FieldType::Int32, INT32_MIN, INT32_MAX},
      {FieldType::Date, INT32_MIN, INT32_MAX},
      {FieldType::Time, -3'599'999'999'999, 3'599'999'999'999},
  };
  for (const Edge& e : edges) {
    PacketWriter fits({{"f", e.type}});
    for (int64_t v : {e.low, e.high}) {
      fits.AddInteger(v);
      fits.EndRow();
    }
    const auto bytes = fits.Finish();
    const PacketView view(bytes);
    EXPECT_EQ(view.Value(0, 0), e.type == FieldType::Boolean ? FieldValue(false) : FieldValue(e.low));
    EXPECT_EQ(view.Value(1, 0), e.type == FieldType::Boolean ? FieldValue(true) : FieldValue(e.high));
    for (int64_t v : {e.low - 1, e.high + 1}) {
      PacketWriter past({{"f", e.type}});
      EXPECT_THROW(past.AddInteger(v), std::invalid_argument) << FieldTypeName(e.type) << " " << v;
    }
  }
  PacketWriter w({{"a", FieldType::Int32}, {"b", FieldType::Int32}});
  w.Add(int64_t{1});
  EXPECT_THROW(w.EndRow(), std::invalid_argument);
  EXPECT_THROW(w.Finish(), std::logic_error);
  w.Add(int64_t{2});
  EXPECT_THROW(w.Add(int64_t{3}), std::invalid_argument);
  w.EndRow();
  const auto bytes = w.Finish();
  EXPECT_EQ(PacketView(bytes).Row(0), (Row{int64_t{1}, int64_t{2}}));
}

// The row as AddRow takes it; `row` holds the bytes.
std::vector<PacketWriter::RowValue> RowValues(const Row& row) {
  std::vector<PacketWriter::RowValue> values;
  for (const FieldValue& v : row) values.push_back(PacketWriter::RowValue::Of(v));
  return values;
}

std::vector<uint8_t> BuildWholeRows(const std::vector<FieldDef>& fields, const std::vector<Row>& rows) {
  PacketWriter w(fields);
  for (const Row& r : rows) w.AddRow(RowValues(r));
  return w.Finish();
}

// Rows added whole are byte for byte the rows added value by value: every type, NULLs, texts
// repaired (two in a row growing past the room reserved for it, so the block moves), an
// integer into a Double, a time beyond a day (version 3), a NULL map of more than one word.
TEST(DataPacket, WholeRowsHaveTheBytesOfValueByValue) {
  std::vector<Row> rows = {FullRow(), Row(EveryType().size()), FullRow()};
  rows[0][5] = std::string("A\xff" "B");
  rows[2][6] = std::string(300'000, '\xff') + "B";
  rows[2][12] = std::string(200'000, '\xff') + "end";
  rows[2][3] = int64_t{7};
  rows[2][9] = int64_t{1000} * 3'600'000'000 - 1;
  EXPECT_EQ(BuildWholeRows(EveryType(), rows), Build(EveryType(), rows));
  std::vector<FieldDef> many;
  Row wide(70);
  for (int i = 0; i < 70; ++i) {
    many.push_back({"f" + std::to_string(i), FieldType::Int16});
    if (i % 3) wide[i] = int64_t{i};
  }
  EXPECT_EQ(BuildWholeRows(many, {wide, Row(70), wide}), Build(many, {wide, Row(70), wide}));
  EXPECT_EQ(BuildWholeRows({}, {{}, {}}), Build({}, {{}, {}}));
}

// A whole row is refused as its values would be one by one, and a refused row leaves no trace:
// the rows around it make the same packet as without it.
TEST(DataPacket, AWholeRowThatDoesNotFitIsNotAdded) {
  const std::vector<FieldDef> fields = {
      {"n", FieldType::Int16}, {"s", FieldType::String}, {"d", FieldType::Date}};
  const Row good = {int64_t{1}, std::string(50, 's'), int64_t{19782}};
  struct Case {
    Row row;
    const char* what;
  } cases[] = {
      {{int64_t{1}, std::string("s")}, "a DataPacket row has 2 of 3 values"},
      {{int64_t{1}, std::string("s"), int64_t{2}, int64_t{3}}, "a DataPacket row has 4 of 3 values"},
      {{int64_t{32768}, std::string("s"), int64_t{2}}, "field n (Int16) cannot hold the value 32768"},
      {{std::string("1"), std::string("s"), int64_t{2}}, "field n (Int16) cannot hold text or bytes"},
      {{int64_t{1}, int64_t{2}, int64_t{2}}, "field s (String) cannot hold an integer"},
      {{int64_t{1}, std::string(5000, 'x'), 1.5}, "field d (Date) cannot hold a floating-point number"},
  };
  for (const Case& c : cases) {
    PacketWriter w(fields);
    w.AddRow(RowValues(good));
    try {
      w.AddRow(RowValues(c.row));
      ADD_FAILURE() << "accepted; expected " << c.what;
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), c.what);
    }
    w.AddRow(RowValues(good));
    EXPECT_EQ(w.Finish(), Build(fields, {good, good})) << c.what;
  }
  // Nor does a Time of a refused row past one day raise the packet's version.
  const std::vector<FieldDef> timed = {{"t", FieldType::Time}, {"n", FieldType::Int16}};
  const Row morning = {int64_t{3'600'000'000}, int64_t{1}};
  PacketWriter t(timed);
  t.AddRow(RowValues(morning));
  EXPECT_THROW(t.AddRow(RowValues({int64_t{30 * 3'600'000'000LL}, int64_t{70000}})),
               std::invalid_argument);
  EXPECT_EQ(t.Finish(), Build(timed, {morning}));
  PacketWriter w(fields);
  w.AddInteger(1);
  EXPECT_THROW(w.AddRow(RowValues(good)), std::logic_error);
}

TEST(DataPacket, IntegersWidenIntoDoubles) {
  const auto bytes = Build({{"d", FieldType::Double}}, {{int64_t{3}}});
  EXPECT_EQ(PacketView(bytes).Value(0, 0), FieldValue(3.0));
}

void ExpectRejected(const std::vector<uint8_t>& bytes, const std::string& start) {
  try {
    PacketView view(bytes);
    for (size_t i = 0; i < view.RowCount(); ++i) view.Row(i);
    ADD_FAILURE() << "accepted; expected " << start;
  } catch (const DataPacketError& e) {
    EXPECT_EQ(std::string(e.what()).substr(0, start.size()), start) << e.what();
  }
}

TEST(DataPacket, ForeignAndOtherVersionBytesAreNotAPacket) {
  ExpectRejected({}, "not a DataPacket");
  ExpectRejected({'P', 'K', 3, 4, 0, 0}, "not a DataPacket");
  auto bytes = Build({{"a", FieldType::Int32}}, {{int64_t{1}}});
  bytes[4] = 1;  // the layout before the offset table moved to the end
  ExpectRejected(bytes, "not a DataPacket: format version 1");
  bytes[4] = 4;
  ExpectRejected(bytes, "not a DataPacket: format version 4");
}

// Times of day keep the packet at version 2, which older readers know; a span of time beyond
// one day needs version 3, and each version's reader checks its own range.
TEST(DataPacket, TimesBeyondADayNeedVersionThree) {
  constexpr int64_t hour = 3'600'000'000;
  const auto ofDay = Build({{"t", FieldType::Time}}, {{int64_t{0}}, {24 * hour - 1}});
  EXPECT_EQ(ofDay[4], 2);
  const Row spans = {24 * hour, -(838 * hour + 3'599'000'000), 1000 * hour - 1, -1};
  std::vector<Row> rows;
  for (const FieldValue& t : spans) rows.push_back({t});
  auto wide = Build({{"t", FieldType::Time}}, rows);
  EXPECT_EQ(wide[4], 3);
  PacketView view(wide);
  for (size_t i = 0; i < spans.size(); ++i) EXPECT_EQ(view.Value(i, 0), spans[i]) << i;
  const auto slice = SliceRows(view, 3, 1);
  EXPECT_EQ(PacketView(slice).Value(0, 0), FieldValue(int64_t{-1}));
  wide[4] = 2;
  ExpectRejected(wide, "damaged DataPacket: row 0 has a time out of range");
  // Row 2's value, 1000 hours less one microsecond, raised to 1000 hours; each row is a NULL map
  // byte and the 8 bytes of its time, after the header and the field "t".
  wide[4] = 3;
  const size_t row2Value = 16 + 17 + 2 * 9 + 1;
  for (int i = 0; i < 8; ++i) wide[row2Value + i] = uint8_t(uint64_t(1000 * hour) >> (8 * i));
  EXPECT_NO_THROW(PacketView(wide).Row(1));
  ExpectRejected(wide, "damaged DataPacket: row 2 has a time out of range");
}

// Texts are UTF-8 by format: an ill-formed part of a text value becomes U+FFFD (one for each
// maximal part that could begin a character); blobs keep their bytes.
TEST(DataPacket, TextThatIsNotUtf8IsRepaired) {
  const std::string bad = "\xEF\xBF\xBD";
  struct Case {
    std::string in, out;
  } cases[] = {
      {"A\xff"
       "B",
       "A" + bad + "B"},
      {"\xe4\xb8\xad\xe6\x96\x87 ok 0123456789", "中文 ok 0123456789"},
      {"\xe4\xb8", bad},  // a character cut short
      {"\xe4\xb8"
       "A",
       bad + "A"},
      {"\xc0\xaf", bad + bad},                             // overlong '/'
      {"\xed\xa0\x80", bad + bad + bad},                   // a surrogate
      {"\xf4\x90\x80\x80", bad + bad + bad + bad},         // past U+10FFFF
      {"\xf0\x9f\x98\x80\x80", "\xf0\x9f\x98\x80" + bad},  // a stray continuation byte
      {std::string(16, 'a') + "\xfe", std::string(16, 'a') + bad},
      // past the blocks checked 64 and 32 bytes at a time: in the second, in the last word, at
      // the end, in the last quarter of a 64-byte block, after two such blocks
      {std::string(40, 'a') + "\xfe" + std::string(30, 'b'), std::string(40, 'a') + bad + std::string(30, 'b')},
      {std::string(67, 'a') + "\xfe" + "cd", std::string(67, 'a') + bad + "cd"},
      {std::string(64, 'a') + "\xe4\xb8", std::string(64, 'a') + bad},
      {std::string(33, 'a') + "\xe4\xb8\xad\xe6\x96\x87" + std::string(9, 'z') + "\xff",
       std::string(33, 'a') + "中文" + std::string(9, 'z') + bad},
      {std::string(50, 'a') + "\xfe" + std::string(80, 'b'), std::string(50, 'a') + bad + std::string(80, 'b')},
      {std::string(100, 'a') + "\xfe" + std::string(27, 'c'), std::string(100, 'a') + bad + std::string(27, 'c')},
      {std::string(130, 'a') + "\xfe" + "x", std::string(130, 'a') + bad + "x"},
  };
  for (FieldType type : {FieldType::String, FieldType::FixedString, FieldType::Memo}) {
    std::vector<Row> rows;
    for (const Case& c : cases) rows.push_back({c.in});
    const auto bytes = Build({{"s", type}}, rows);
    PacketView view(bytes);
    for (size_t i = 0; i < std::size(cases); ++i)
      EXPECT_EQ(view.Value(i, 0), FieldValue(cases[i].out)) << FieldTypeName(type) << " " << i;
  }
  // One ill-formed byte at every place of texts of every length up to past two 64-byte blocks.
  std::vector<Row> rows;
  std::vector<std::string> expected;
  for (size_t n = 1; n <= 140; ++n)
    for (size_t at = 0; at < n; ++at) {
      std::string in(n, 'a');
      in[at] = '\xfe';
      rows.push_back({in});
      expected.push_back(in.replace(at, 1, bad));
    }
  const auto sweep = Build({{"s", FieldType::String}}, rows);
  PacketView sweepView(sweep);
  for (size_t i = 0; i < rows.size(); ++i)
    ASSERT_EQ(sweepView.Value(i, 0), FieldValue(expected[i])) << std::get<std::string>(rows[i][0]).size();
  const auto blob = Build({{"b", FieldType::Blob}}, {{std::string("A\xff"
                                                                  "B")}});
  EXPECT_EQ(PacketView(blob).Value(0, 0), FieldValue(std::string("A\xff"
                                                                 "B")));
}

TEST(DataPacket, EveryTruncationAndAnExtraByteAreDamage) {
  const auto bytes = Build(EveryType(), {FullRow(), Row(EveryType().size())});
  for (size_t n = 4; n < bytes.size(); ++n)
    ExpectRejected(std::vector<uint8_t>(bytes.begin(), bytes.begin() + n), "damaged DataPacket");
  auto longer = bytes;
  longer.push_back(0);
  ExpectRejected(longer, "damaged DataPacket");
}

// The same damage with the total length fixed up, so that the check behind it is reached.
TEST(DataPacket, DamagedStructureIsRejectedWhereItIs) {
  const std::vector<FieldDef> fields = {{"s", FieldType::String}, {"b", FieldType::Boolean}};
  const auto good = Build(fields, {{std::string("abc"), true}, {std::string("de"), false}});
  const size_t rowsAt = 16 + 2 * 17;             // header, two fields with one-byte names
  const size_t offsetsAt = good.size() - 4 * 3;  // the table closes the packet
  struct Case {
    const char* what;
    size_t at;
    uint8_t value;
  } cases[] = {
      {"unknown type", 16, 99},
      {"currency flag on a string", 17, 1},
      {"name runs past the end", 18, 0xff},
      {"first offset not 0", offsetsAt, 1},
      {"offsets out of order", offsetsAt + 4, 0xff},
      {"rows end before the table", offsetsAt + 8, 16},
      {"NULL bit of a field it does not have", rowsAt, 0x04},
      {"string longer than its row", rowsAt + 1, 9},
      {"Boolean 2", rowsAt + 1 + 4 + 3, 2},
  };
  for (const Case& c : cases) {
    auto bytes = good;
    bytes[c.at] = c.value;
    SCOPED_TRACE(c.what);
    ExpectRejected(bytes, "damaged DataPacket");
  }
}

TEST(DataPacket, SliceCopiesRowsAndClamps) {
  std::vector<Row> rows;
  for (int i = 0; i < 25; ++i) rows.push_back({int64_t{i}, std::string(i, 'z'), FieldValue{}});
  const std::vector<FieldDef> fields = {
      {"n", FieldType::Int64}, {"s", FieldType::String, 50}, {"m", FieldType::Double, 0, 0, 0, true}};
  const auto bytes = Build(fields, rows);
  PacketView view(bytes);
  struct Case {
    size_t first, count, expectFirst, expectCount;
  } cases[] = {{0, 10, 0, 10}, {20, 10, 20, 5}, {25, 10, 25, 0}, {99, 1, 25, 0}, {3, 0, 3, 0}};
  for (const Case& c : cases) {
    const auto sliced = SliceRows(view, c.first, c.count);
    PacketView slice(sliced);
    ASSERT_EQ(slice.RowCount(), c.expectCount) << c.first;
    EXPECT_EQ(slice.Fields()[1].Size, 50);
    EXPECT_TRUE(slice.Fields()[2].Currency);
    for (size_t i = 0; i < c.expectCount; ++i) EXPECT_EQ(slice.Row(i), rows[c.expectFirst + i]);
  }
  const auto outer = SliceRows(view, 5, 10);
  const auto inner = SliceRows(PacketView(outer), 2, 3);
  PacketView sliceOfSlice(inner);
  EXPECT_EQ(sliceOfSlice.Row(0), rows[7]);

  VARIANT v;
  VariantInit(&v);
  SliceRowsToVariant(view, 24, 10, &v);
  PacketView fromVariant(PacketBytes(v));
  EXPECT_EQ(fromVariant.Row(0), rows[24]);
  VariantClear(&v);
}

TEST(DataPacket, SliceRejectsADamagedRowItCopies) {
  auto bytes = Build({{"b", FieldType::Boolean}}, {{true}, {false}});
  bytes[bytes.size() - 4 * 3 - 1] = 7;  // the last row's Boolean, before the offset table
  PacketView view(bytes);
  EXPECT_NO_THROW(SliceRows(view, 0, 1));
  EXPECT_THROW(SliceRows(view, 1, 1), DataPacketError);
}

// A page checks the table entries of the rows it cuts: damage elsewhere does not cost a large
// packet's pages their speed, and damage at the page is refused before anything is read.
TEST(DataPacket, PageChecksTheOffsetsOfItsRows) {
  std::vector<Row> rows;
  for (int i = 0; i < 30; ++i) rows.push_back({int64_t{i}});
  const auto good = Build({{"n", FieldType::Int32}}, rows);
  const size_t entry20 = good.size() - 4 * 31 + 4 * 20;
  // Row 20's start moved before row 19, past the row area, into row 20 itself.
  for (uint32_t damage : {0u, 0xffffffffu, 20u * 5 + 1}) {
    SCOPED_TRACE(damage);
    auto bytes = good;
    std::memcpy(bytes.data() + entry20, &damage, 4);  // little-endian, as the packet
    PacketView view(bytes);
    const auto before = SliceRows(view, 0, 10), after = SliceRows(view, 21, 10);
    EXPECT_EQ(PacketView(before).Row(9), rows[9]);
    EXPECT_EQ(PacketView(after).Row(0), rows[21]);
    for (size_t first : {17u, 19u, 20u}) EXPECT_THROW(SliceRows(view, first, 3), DataPacketError);
    ExpectRejected(bytes, "damaged DataPacket");
  }
}

// A large packet (past 2 MiB) is written into the block a released one left; whatever that block
// held, every packet reads back as written, also with threads building and releasing packets at
// once.
TEST(DataPacket, LargePacketsReuseReleasedBlocksAndReadBackIntact) {
  auto build = [](int seed, VARIANT* out) {
    PacketWriter w({{"n", FieldType::Int32}, {"s", FieldType::String}});
    for (int i = 0; i < 24000; ++i) {
      w.AddInteger(seed + i);
      w.AddBytes(std::string(100 + i % 7, char('a' + (seed + i) % 26)));
      w.EndRow();
    }
    w.FinishToVariant(out);
  };
  auto check = [](int seed, const VARIANT& v) {
    PacketView view(PacketBytes(v));
    bool intact = view.RowCount() == 24000;
    for (size_t i = 0; intact && i < view.RowCount(); i += 97)
      intact = view.Row(i) ==
               Row{int64_t{seed + int(i)}, std::string(100 + i % 7, char('a' + (seed + i) % 26))};
    return intact;
  };
  VARIANT first, second;
  VariantInit(&first);
  VariantInit(&second);
  build(1, &first);
  const void* block = first.parray->pvData;
  const size_t size = first.parray->rgsabound[0].cElements;
  VariantClear(&first);
  // Were the block freed, this would be the first to get its place back.
  void* other = std::malloc(size);
  build(2, &second);
  EXPECT_EQ(second.parray->pvData, block);
  std::free(other);
  EXPECT_TRUE(check(2, second));
  VariantClear(&second);

  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int k = 0; k < 5; ++k) {
        VARIANT v;
        VariantInit(&v);
        build(t * 10 + k, &v);
        if (!check(t * 10 + k, v)) ++wrong;
        VariantClear(&v);
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong, 0);
}

// `rows` rows of three fields whose texts vary in length with the row and the seed.
void WriteRows(PacketWriter& w, int rows, int seed) {
  for (int i = 0; i < rows; ++i) {
    w.AddInteger(seed + i);
    w.AddBytes(std::string(static_cast<size_t>(i * 7 + seed) % 300, char('a' + i % 26)));
    w.AddDouble(i * 0.5);
    w.EndRow();
  }
}
const std::vector<FieldDef> kThreeFields = {
    {"n", FieldType::Int32}, {"s", FieldType::String}, {"x", FieldType::Double}};

std::vector<uint8_t> ArrayBytes(const VARIANT& v) {
  auto span = PacketBytes(v);
  return {span.begin(), span.end()};
}

// The rows WriteRows wrote first and last.
void ExpectFirstAndLastRows(const PacketView& view, int rows, int seed) {
  ASSERT_EQ(view.RowCount(), static_cast<size_t>(rows));
  for (const int i : {0, rows - 1})
    EXPECT_EQ(view.Row(i), (Row{int64_t{seed + i}, std::string(static_cast<size_t>(i * 7 + seed) % 300, char('a' + i % 26)),
                                i * 0.5}))
        << "row " << i << " of " << rows;
}

// However its block came about - fresh, the kept block of a smaller packet grown by moving its
// pages, or the kept block of a larger one - a large packet has the same bytes as the one the
// writer returns as a vector; so has a packet of some 400 KiB, written into a mapping (the first
// reference: a fresh one, the process having none kept) and copied out of it into an array of
// its size.
TEST(DataPacket, LargePacketsHaveTheSameBytesWhereverTheirBlockCameFrom) {
  for (const int kRows : {2500, 40000}) {  // some 400 KiB, some 6 MiB
    PacketWriter reference(kThreeFields);
    WriteRows(reference, kRows, 3);
    const std::vector<uint8_t> expected = reference.Finish();
    ASSERT_GT(expected.size(), kRows == 40000 ? size_t{4} << 20 : size_t{256} << 10);
    PacketView view(expected);
    ExpectFirstAndLastRows(view, kRows, 3);  // the reference too may have used the kept block
    for (int before : {0, 16000, 120000}) {
      if (before) {
        // Leaves its block behind: 2.4 MiB, smaller than the packet, or 18 MiB, larger.
        VARIANT left;
        VariantInit(&left);
        PacketWriter w(kThreeFields);
        WriteRows(w, before, 9);
        w.FinishToVariant(&left);
        ExpectFirstAndLastRows(PacketView(PacketBytes(left)), before, 9);
        VariantClear(&left);
      }
      VARIANT v;
      VariantInit(&v);
      PacketWriter w(kThreeFields);
      WriteRows(w, kRows, 3);
      w.FinishToVariant(&v);
      EXPECT_EQ(ArrayBytes(v), expected) << kRows << " rows after a packet of " << before << " rows";
      VariantClear(&v);
    }
  }
}

long long VirtualBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmSize:", 0) == 0) return std::atoll(line.c_str() + 7) * 1024;
  return -1;
}

// Large blocks are mappings of their own (invisible to the leak checker): every way a packet or a
// large array ends gives its memory back, apart from the one block kept for the next writer.
TEST(DataPacket, LargeBlocksAreGivenBack) {
  const std::string piece(14 << 20, 'b');
  auto cycle = [&] {
    for (bool huge : {false, true}) {  // 9 MiB, and 280 MiB: more than a block that is kept
      VARIANT v;
      VariantInit(&v);
      PacketWriter w(kThreeFields);
      if (huge) {
        for (int i = 0; i < 20; ++i) {
          w.AddInteger(i);
          w.AddBytes(piece);
          w.AddDouble(i);
          w.EndRow();
        }
      } else {
        WriteRows(w, 60000, 1);
      }
      w.FinishToVariant(&v);
      SAFEARRAY* copy = nullptr;
      ASSERT_EQ(SafeArrayCopy(v.parray, &copy), S_OK);
      SafeArrayDestroy(copy);
      VariantClear(&v);
    }
    PacketWriter finished(kThreeFields);
    WriteRows(finished, 60000, 2);
    EXPECT_GT(finished.Finish().size(), 8u << 20);
    PacketWriter abandoned(kThreeFields);
    WriteRows(abandoned, 60000, 2);
    abandoned.AddInteger(1);  // a row left unfinished
  };
  // The allocator's own caches (the sanitizer's above all) grow in the first cycles, then stay.
  for (int i = 0; i < 3; ++i) cycle();
  const long long before = VirtualBytes();
  for (int i = 0; i < 10; ++i) cycle();
  // A block lost per cycle would add 90 MiB at the least.
  EXPECT_LT(VirtualBytes() - before, 64ll << 20);
}

// A large array of SafeArrayCreate is a fresh mapping, all zeros, even while a used block is kept.
TEST(DataPacket, LargeArraysStartZeroedBesideAKeptBlock) {
  VARIANT used;
  VariantInit(&used);
  PacketWriter w(kThreeFields);
  WriteRows(w, 30000, 5);
  w.FinishToVariant(&used);
  VariantClear(&used);
  SAFEARRAY* fresh = SafeArrayCreateVector(VT_UI1, 0, 5u << 20);
  ASSERT_NE(fresh, nullptr);
  const auto* bytes = static_cast<const uint8_t*>(fresh->pvData);
  EXPECT_TRUE(std::all_of(bytes, bytes + (5u << 20), [](uint8_t b) { return b == 0; }));
  SafeArrayDestroy(fresh);
}

TEST(DataPacket, BytesOfVariants) {
  const auto bytes = Build({{"a", FieldType::Int32}}, {{int64_t{5}}});
  VARIANT v, ref, arrRef, text;
  VariantInit(&v);
  PacketToVariant(bytes, &v);
  ref.vt = VT_BYREF | VT_VARIANT;
  ref.pvarVal = &v;
  arrRef.vt = VT_BYREF | VT_ARRAY | VT_UI1;
  arrRef.pparray = &v.parray;
  for (const VARIANT* each : {&v, &ref, &arrRef}) {
    auto span = PacketBytes(*each);
    EXPECT_EQ(std::vector<uint8_t>(span.begin(), span.end()), bytes);
  }
  text.vt = VT_BSTR;
  text.bstrVal = SysAllocString(u"x");
  try {
    PacketBytes(text);
    ADD_FAILURE();
  } catch (const DataPacketError& e) {
    EXPECT_STREQ(e.what(), "not a DataPacket: the value is a string");
  }
  VARIANT empty;
  VariantInit(&empty);
  EXPECT_THROW(PacketBytes(empty), DataPacketError);
  VariantClear(&text);
  VariantClear(&v);
}

}  // namespace
}  // namespace orlekin
