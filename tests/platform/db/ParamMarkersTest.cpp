#include <gtest/gtest.h>

#include "orlekin/Db.h"

namespace orlekin::db {
namespace {

TEST(ParamMarkers, OnlyNamesOutsideLiteralsAndCommentsAreMarkers) {
  struct Case {
    const char* text;
    std::vector<std::string> names;
  } cases[] = {
      {"select * from t where a = :a and b=:b_2", {"a", "b_2"}},
      {"select ':x', \":y\", 'it''s :z' from t where c = :c", {"c"}},
      {"select x::text, y :: int from t where d = :d", {"d"}},
      {"select 1 -- :no\n, :yes /* :no */ from t", {"yes"}},
      {"select '12:30', :1, : x, :", {}},
      {"Begin \nup_GetNo(:no,'A');\n End;", {"no"}},
      {"select 'unterminated :x", {}},
  };
  TConnection con("c");
  TQuery q(con);
  for (const Case& c : cases) {
    q.SetSQL(c.text);
    std::vector<std::string> names;
    for (size_t i = 0; i < q.ParamCount(); ++i) names.push_back(q.Param(i).Name);
    EXPECT_EQ(names, c.names) << c.text;
  }
  EXPECT_THROW(q.Param(0), DbError);
}

TEST(ParamMarkers, OutputWordMakesAnInputOutputParameter) {
  TConnection con("c");
  TQuery q(con);
  q.ClearSQL();
  q.AddSQL("Exec up_GetNo 'A', :no output, :n2 OUT");
  q.AddSQL(", :n3 outer, :n4");
  EXPECT_EQ(q.SQLText(), "Exec up_GetNo 'A', :no output, :n2 OUT\n, :n3 outer, :n4");
  ASSERT_EQ(q.ParamCount(), 4u);
  EXPECT_EQ(q.Param(0).Direction, ParamDirection::InputOutput);
  EXPECT_EQ(q.Param(1).Direction, ParamDirection::InputOutput);
  EXPECT_EQ(q.Param(2).Direction, ParamDirection::Input);
  EXPECT_EQ(q.Param(3).Direction, ParamDirection::Input);
  EXPECT_TRUE(IsNull(q.Param(0).Value));
}

}  // namespace
}  // namespace orlekin::db
