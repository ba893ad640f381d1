#include <gtest/gtest.h>

#include "orlekin/DataSet.h"

namespace orlekin {
namespace {

RecordSet ThreeRows() {
  PacketWriter w({{"Id", FieldType::Int32}, {"Name", FieldType::String, 10}});
  for (int i = 1; i <= 3; ++i) {
    w.Add(int64_t{i});
    w.Add(std::string(1, char('a' + i - 1)));
    w.EndRow();
  }
  return RecordSet::FromPacket(w.Finish());
}

int64_t Id(const RecordSet& rs) { return std::get<int64_t>(rs.Value(0)); }

TEST(RecordSet, CursorWalksAndStopsAtBothEnds) {
  RecordSet rs = ThreeRows();
  EXPECT_EQ(rs.RecordCount(), 3u);
  EXPECT_EQ(rs.RecNo(), 1u);
  EXPECT_FALSE(rs.Eof());
  EXPECT_FALSE(rs.Bof());
  rs.Next();
  rs.Next();
  EXPECT_EQ(Id(rs), 3);
  rs.Next();
  EXPECT_TRUE(rs.Eof());
  EXPECT_EQ(rs.RecNo(), 3u);
  EXPECT_EQ(Id(rs), 3);
  rs.Prior();
  EXPECT_EQ(Id(rs), 2);
  EXPECT_FALSE(rs.Eof());
  rs.MoveBy(-5);
  EXPECT_TRUE(rs.Bof());
  EXPECT_EQ(rs.RecNo(), 1u);
  rs.MoveBy(2);
  EXPECT_EQ(Id(rs), 3);
  rs.MoveBy(0);
  EXPECT_EQ(Id(rs), 3);
  rs.First();
  EXPECT_EQ(Id(rs), 1);

  RecordSet empty({{"a", FieldType::Int32}});
  EXPECT_TRUE(empty.Eof());
  EXPECT_TRUE(empty.Bof());
  EXPECT_EQ(empty.RecNo(), 0u);
  EXPECT_THROW(empty.Value(0), std::out_of_range);
  EXPECT_THROW(empty.Edit(), std::out_of_range);
}

TEST(RecordSet, FieldIndexIgnoresAsciiCase) {
  RecordSet rs = ThreeRows();
  EXPECT_EQ(rs.FieldIndex("NAME"), 1);
  EXPECT_EQ(rs.FieldIndex("id"), 0);
  EXPECT_EQ(rs.FieldIndex("Nam"), -1);
  EXPECT_EQ(rs.FieldIndex(""), -1);
}

TEST(RecordSet, AppendEditPostCancelAndBackToAPacket) {
  RecordSet rs = ThreeRows();
  EXPECT_THROW(rs.SetValue(0, int64_t{1}), std::logic_error);
  rs.Append();
  rs.SetValue(0, int64_t{4});
  EXPECT_THROW(rs.SetValue(0, std::string("x")), std::invalid_argument);
  EXPECT_THROW(rs.SetValue(2, int64_t{1}), std::out_of_range);
  rs.Post();
  EXPECT_EQ(rs.RecNo(), 4u);
  EXPECT_TRUE(IsNull(rs.Value(1)));

  rs.First();
  rs.Edit();
  rs.SetValue(1, std::string("changed"));
  EXPECT_EQ(rs.Value(1), FieldValue(std::string("changed")));
  rs.Cancel();
  EXPECT_EQ(rs.Value(1), FieldValue(std::string("a")));
  rs.Edit();
  rs.SetValue(1, FieldValue{});
  rs.Post();

  const auto bytes = rs.ToPacket();
  PacketView view(bytes);
  ASSERT_EQ(view.RowCount(), 4u);
  EXPECT_TRUE(IsNull(view.Value(0, 1)));
  EXPECT_EQ(view.Value(3, 0), FieldValue(int64_t{4}));
  EXPECT_EQ(view.Fields()[1].Size, 10);
}

}  // namespace
}  // namespace orlekin
