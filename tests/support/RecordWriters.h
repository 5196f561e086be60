#pragma once
// Encoders for the records the format layer reads, used by SwfWriter.

#include "BitWriter.h"
#include "engine/format/Tag.h"

namespace yx::testing {

void writeRect(BitWriter& w, const format::Rect& r);
void writeMatrix(BitWriter& w, const format::Matrix& m);
void writeCxForm(BitWriter& w, const format::CxForm& c, bool withAlpha);
void writeRgb(BitWriter& w, const format::RGBA& c);
void writeRgba(BitWriter& w, const format::RGBA& c);

void writeShapeTag(BitWriter& w, const format::DefineShape& d);
void writeMorphShapeTag(BitWriter& w, const format::DefineMorphShape& d);
// A glyph outline (SHAPE with one fill bit and no line bits unless the records need more).
void writeShape(BitWriter& w, const format::Shape& s);
void writeFilterList(BitWriter& w, const std::vector<format::Filter>& filters);
void writeSoundInfo(BitWriter& w, const format::SoundInfo& s);

} // namespace yx::testing
