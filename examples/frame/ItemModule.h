// The module: an item entry window whose code field opens the code search as soon as a letter
// is typed into it, and whose other fields take the chosen item's values.
#pragma once

#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Output.H>

#include "orlekin/WindowApi.h"

namespace frame {

class ItemModule : public Fl_Group {
 public:
  ItemModule(int x, int y, int w, int h);
  ~ItemModule() override;

  Fl_Input* CodeField() const;

 private:
  class CodeInput;
  static void SearchLater(void* module);
  void Search();

  CodeInput* code_;
  Fl_Output* name_;
  Fl_Output* variant_;
  Fl_Output* unit_;
  Fl_Output* price_;
  HWND codeHandle_;  // the code field as the library sees it: focus and caret
};

}  // namespace frame
