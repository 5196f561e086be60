/*
 * Holds the plain records that the button parser fills. A DefineButton carries its display records
 * and a list of condition-tagged raw action bytes. DefineButtonCxform and DefineButtonSound refer
 * back to a button through buttonId. The defaulted operator== compares every field.
 */
#pragma once
// Buttons: DefineButton 1-2, DefineButtonCxform, DefineButtonSound.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/format/FilterRecords.h"
#include "engine/format/Geometry.h"
#include "engine/format/SoundRecords.h"

namespace yx::format {

struct ButtonRecord {
    bool stateUp = false, stateOver = false, stateDown = false, stateHitTest = false;
    uint16_t characterId = 0;
    uint16_t depth = 0;
    Matrix matrix;
    CxForm colorTransform; // DefineButton2 only
    std::vector<Filter> filters;
    BlendMode blendMode = BlendMode::Normal0;
    bool operator==(const ButtonRecord&) const = default;
};

// Condition bits as the two flag bytes read most significant first.
namespace ButtonCondition {
// The first flag byte supplies the top 8 bits. In the second byte, bit 0 is OverDownToIdle and
// bits 1 to 7 hold a key code.
inline constexpr uint16_t IdleToOverDown = 0x8000, OutDownToIdle = 0x4000,
                          OutDownToOverDown = 0x2000, OverDownToOutDown = 0x1000,
                          OverDownToOverUp = 0x0800, OverUpToOverDown = 0x0400,
                          OverUpToIdle = 0x0200, IdleToOverUp = 0x0100, OverDownToIdle = 0x0001;
// Example: conditions 0x0010 gives (0x10 >> 1) & 0x7F = 8.
inline constexpr uint8_t keyCode(uint16_t conditions) { return (conditions >> 1) & 0x7F; }
} // namespace ButtonCondition

struct ButtonAction {
    uint16_t conditions = 0;
    std::vector<uint8_t> actions;
    bool operator==(const ButtonAction&) const = default;
};

struct DefineButton {
    uint16_t id = 0;
    uint8_t version = 1;
    bool trackAsMenu = false; // version 2
    std::vector<ButtonRecord> records;
    // Version 1 has one action list, run on release (OverDownToOverUp).
    std::vector<ButtonAction> actions;
    bool operator==(const DefineButton&) const = default;
};

struct DefineButtonCxform {
    uint16_t buttonId = 0;
    CxForm colorTransform;
    bool operator==(const DefineButtonCxform&) const = default;
};

struct ButtonSound {
    uint16_t soundId = 0; // 0: none
    SoundInfo info;
    bool operator==(const ButtonSound&) const = default;
};

// Entries missing from the end of the tag keep their defaults with soundId 0.
struct DefineButtonSound {
    uint16_t buttonId = 0;
    // OverUpToIdle, IdleToOverUp, OverUpToOverDown, OverDownToOverUp
    std::array<ButtonSound, 4> sounds;
    bool operator==(const DefineButtonSound&) const = default;
};

} // namespace yx::format
