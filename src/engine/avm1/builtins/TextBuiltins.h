#pragma once
// Shared parts of the text classes (TextField, TextFormat, Selection).

#include <string_view>

#include "engine/avm1/Builtins.h"
#include "engine/avm1/TextField.h"
#include "engine/format/TextFormat.h"

namespace yx::avm1 {

// The format a TextFormat object holds.
struct TextFormatData : NativeData {
    format::TextFormat format;
};

// nullptr when `o` is not a TextFormat.
const format::TextFormat* textFormatOf(Object* o);
Object* newTextFormatObject(Vm& vm, const format::TextFormat& f);

// The field a script object stands for (nullptr for anything else).
TextFieldAccess* textFieldOf(Vm& vm, Object* o);

// Text field properties read and written through the field object itself (before its
// table); false when `name` is not one of them.
bool getTextFieldProperty(Vm& vm, Object* field, std::string_view name, Value& out);
bool setTextFieldProperty(Vm& vm, Object* field, std::string_view name, const Value& v);
// A new field object: broadcaster of its own changes.
void initTextFieldObject(Vm& vm, Object* field);

void installTextFormat(Vm& vm);
void installTextField(Vm& vm);
void installTextSnapshot(Vm& vm);
void installSelection(Vm& vm);

// The caret after an edit in `field`, if it has focus.
void setFocusedCaret(Vm& vm, Object* field, int caret);
// The range replaceSel replaces in a field.
void setFieldSelection(Vm& vm, Object* field, int begin, int end);

} // namespace yx::avm1
