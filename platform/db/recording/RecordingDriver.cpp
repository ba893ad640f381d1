// The test driver: records statements and answers them from a script.
#include "platform/db/recording/RecordingDriver.h"

#include "platform/db/Driver.h"

namespace orlekin::db {
namespace {

RecordingDriver* installed = nullptr;

class RecordingStatement : public DriverStatement {
 public:
  RecordingStatement(RecordingDriver& d, std::string connection, std::string text)
      : d_(d), connection_(std::move(connection)), text_(std::move(text)) {}

  void Prepare(std::vector<TParameter>&) override { prepared_ = true; }

  void Execute(std::vector<TParameter>& params, bool withRows) override {
    d_.Statements.push_back({connection_, text_, withRows, prepared_, params});
    ScriptedAnswer answer;
    if (d_.NextAnswer < d_.Answers.size()) answer = d_.Answers[d_.NextAnswer++];
    if (!answer.Error.empty()) throw DbError(answer.Error);
    size_t out = 0;
    for (TParameter& p : params)
      if (p.Direction != ParamDirection::Input && out < answer.Outputs.size()) p.Value = answer.Outputs[out++];
    fields_ = withRows ? answer.Fields : std::vector<FieldDef>{};
    rows_ = withRows ? answer.Rows : std::vector<std::vector<FieldValue>>{};
    row_ = 0;
  }

  const std::vector<FieldDef>& Fields() const override { return fields_; }
  bool Eof() const override { return row_ >= rows_.size(); }
  void Next() override {
    if (row_ < rows_.size()) ++row_;
  }
  FieldValue Value(size_t field) const override { return rows_.at(row_).at(field); }
  void WriteRows(PacketWriter& w) override {
    for (; row_ < rows_.size(); ++row_) {
      for (const FieldValue& v : rows_[row_]) w.Add(v);
      w.EndRow();
    }
  }
  void CloseResult() override { row_ = rows_.size(); }

 private:
  RecordingDriver& d_;
  std::string connection_, text_;
  bool prepared_ = false;
  std::vector<FieldDef> fields_;
  std::vector<std::vector<FieldValue>> rows_;
  size_t row_ = 0;
};

class RecordingConnection : public DriverConnection {
 public:
  RecordingConnection(RecordingDriver& d, std::string name) : d_(d), name_(std::move(name)) {
    d_.Events.push_back("open " + name_);
  }
  ~RecordingConnection() override { d_.Events.push_back("close " + name_); }

  std::unique_ptr<DriverStatement> NewStatement(const std::string& original, const std::string&,
                                                int) override {
    return std::make_unique<RecordingStatement>(d_, name_, original);
  }
  void Begin() override { d_.Events.push_back("begin"); }
  void Commit() override { d_.Events.push_back("commit"); }
  void Rollback() override { d_.Events.push_back("rollback"); }
  std::vector<Identity> RowIdentity(const std::string&) override { return {{"rowid", "rowid = ?"}}; }
  int64_t ExecuteEdit(const std::string& text, const std::vector<PostValue>& values, int) override {
    std::vector<TParameter> params(values.size());
    for (size_t i = 0; i < values.size(); ++i)
      params[i].Value = values[i].filePath.empty() ? values[i].value : FieldValue(values[i].filePath);
    RecordingStatement(d_, name_, text).Execute(params, false);
    return -1;  // no database behind it to count rows
  }

 private:
  RecordingDriver& d_;
  std::string name_;
};

std::unique_ptr<DriverConnection> OpenRecording(const std::string&, const OpenOptions& options) {
  if (!installed) return nullptr;
  return std::make_unique<RecordingConnection>(*installed, options.connectionName);
}

}  // namespace

void InstallRecordingDriver(RecordingDriver* driver) { installed = driver; }

extern const DriverRow kRecordingDriver;
const DriverRow kRecordingDriver = {
    "recording", [](std::string_view key, const ConnectionFacts&) { return key == "recording"; },
    [](const ConnectionFacts&, const std::string&,
       const std::function<std::vector<std::string>()>&) { return std::string(); },
    false, &OpenRecording};

}  // namespace orlekin::db
