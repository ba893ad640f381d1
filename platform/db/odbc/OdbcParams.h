// The buffers of a statement's parameters.
#pragma once

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/db/Dialect.h"
#include "platform/db/Driver.h"
#include "platform/db/odbc/OdbcText.h"
#include "platform/db/odbc/OdbcTypes.h"

namespace orlekin::db::odbc {

// Parameter buffers for one execution; they must stay where they are until it ends.
class ParamBuffers {
 public:
  // The connection's dialect (nullptr: one the layer has no rules for) decides whether output
  // text is bound as UTF-8 (Dialect::utf8OutputParams) and which texts are refused
  // (CheckTextParameter).
  ParamBuffers(size_t count, const Dialect* dialect)
      : dialect_(dialect), utf8Outputs_(dialect && dialect->utf8OutputParams) {
    data_.resize(count);
    indicator_.resize(count);
  }

  // Binds parameter i (0-based) with its direction; an output gets a text buffer of `size`
  // characters (255 when 0).
  void Bind(SQLHSTMT st, size_t i, const FieldValue& v, FieldType type, ParamDirection dir,
            int32_t size, const std::function<void(SQLRETURN)>& check) {
    std::vector<unsigned char>& d = data_[i];
    SQLLEN& ind = indicator_[i];
    const SQLUSMALLINT n = static_cast<SQLUSMALLINT>(i + 1);
    if (dir != ParamDirection::Input && utf8Outputs_) {
      const size_t chars = size > 0 ? static_cast<size_t>(size) : 255;
      d.assign(chars * 4 + 1, 0);
      ind = SQL_NULL_DATA;
      if (!IsNull(v)) {
        std::string u = std::holds_alternative<std::string>(v) ? std::get<std::string>(v)
                                                               : FieldText({"", type}, v);
        u.resize(std::min(u.size(), d.size() - 1));
        std::memcpy(d.data(), u.data(), u.size());
        ind = static_cast<SQLLEN>(u.size());
      }
      check(SQLBindParameter(
          st, n, dir == ParamDirection::Output ? SQL_PARAM_OUTPUT : SQL_PARAM_INPUT_OUTPUT,
          SQL_C_CHAR, SQL_VARCHAR, chars, 0, d.data(), SQLLEN(d.size()), &ind));
      return;
    }
    if (dir != ParamDirection::Input) {
      const size_t chars = size > 0 ? static_cast<size_t>(size) : 255;
      d.assign((chars + 1) * 2, 0);
      ind = SQL_NULL_DATA;
      if (!IsNull(v)) {
        std::u16string w = Utf16(std::holds_alternative<std::string>(v) ? std::get<std::string>(v)
                                                                        : FieldText({"", type}, v));
        w.resize(std::min(w.size(), chars));
        std::memcpy(d.data(), w.data(), w.size() * 2);
        ind = static_cast<SQLLEN>(w.size() * 2);
      }
      check(SQLBindParameter(
          st, n, dir == ParamDirection::Output ? SQL_PARAM_OUTPUT : SQL_PARAM_INPUT_OUTPUT,
          SQL_C_WCHAR, SQL_WVARCHAR, chars, 0, d.data(), SQLLEN(d.size()), &ind));
      return;
    }
    SQLSMALLINT cType, sqlType;
    SQLULEN columnSize = 0;
    switch (v.index()) {
      case 0:
        d.assign(2, 0);
        ind = SQL_NULL_DATA;
        cType = SQL_C_CHAR;
        sqlType = SqlTypeOf(type);
        columnSize = 1;
        break;
      case 1:
        d.assign(1, std::get<bool>(v) ? 1 : 0);
        ind = 1;
        cType = SQL_C_BIT;
        sqlType = SQL_BIT;
        break;
      case 2: {
        const int64_t x = std::get<int64_t>(v);
        d.resize(8);
        std::memcpy(d.data(), &x, 8);
        ind = 8;
        cType = SQL_C_SBIGINT;
        sqlType = SQL_BIGINT;
        break;
      }
      case 3: {
        const double x = std::get<double>(v);
        d.resize(8);
        std::memcpy(d.data(), &x, 8);
        ind = 8;
        cType = SQL_C_DOUBLE;
        sqlType = SQL_DOUBLE;
        break;
      }
      default: {
        const std::string& s = std::get<std::string>(v);
        if (type == FieldType::Blob) {
          d.assign(s.begin(), s.end());
          ind = static_cast<SQLLEN>(s.size());
          cType = SQL_C_BINARY;
          sqlType = SQL_LONGVARBINARY;
          columnSize = std::max<size_t>(s.size(), 1);
        } else {
          CheckTextParameter(dialect_, i, s);
          std::u16string w = Utf16(s);
          d.resize(w.size() * 2 + 2);
          std::memcpy(d.data(), w.data(), w.size() * 2);
          ind = static_cast<SQLLEN>(w.size() * 2);
          cType = SQL_C_WCHAR;
          sqlType = w.size() > kLongestBoundText ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
          columnSize = std::max<size_t>(w.size(), 1);
        }
      }
    }
    check(SQLBindParameter(st, n, SQL_PARAM_INPUT, cType, sqlType, columnSize, 0, d.data(),
                           SQLLEN(d.size()), &ind));
  }

  // A file's bytes, sent at execution (SQL_LEN_DATA_AT_EXEC); the token is i + 1.
  void BindFile(SQLHSTMT st, size_t i, SQLLEN size, const std::function<void(SQLRETURN)>& check) {
    indicator_[i] = SQL_LEN_DATA_AT_EXEC(size);
    check(SQLBindParameter(st, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, SQL_C_BINARY,
                           SQL_LONGVARBINARY, SQLULEN(std::max<SQLLEN>(size, 1)), 0,
                           reinterpret_cast<SQLPOINTER>(i + 1), 0, &indicator_[i]));
  }

  // The text an output parameter received, or NULL.
  FieldValue Output(size_t i) const {
    const SQLLEN ind = indicator_[i];
    if (ind == SQL_NULL_DATA) return std::monostate{};
    if (utf8Outputs_)
      return std::string(
          reinterpret_cast<const char*>(data_[i].data()),
          std::min<size_t>(static_cast<size_t>(std::max<SQLLEN>(ind, 0)), data_[i].size() - 1));
    const size_t units = std::min<size_t>(static_cast<size_t>(std::max<SQLLEN>(ind, 0)) / 2,
                                          data_[i].size() / 2 - 1);
    return Utf8(reinterpret_cast<const char16_t*>(data_[i].data()), units);
  }

 private:
  std::vector<std::vector<unsigned char>> data_;
  std::vector<SQLLEN> indicator_;
  const Dialect* dialect_;
  bool utf8Outputs_;
};

}  // namespace orlekin::db::odbc
