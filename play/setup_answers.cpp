/*
 * Works out what a player should answer in a game's set-up program from the DOSBox settings in
 * effect, and shapes the answer for showing. setup_answers gets each value through taken or
 * taken_true, which follow DOSBox's own reading, so an invalid setting is reported as the default
 * that DOSBox would use. Its lines go to terminal_message for the terminal or to dos_text for a
 * DOS screen. notice_program hands out the bytes of a small DOS program built in at compile time.
 */
#include "setup_answers.h"

#include <algorithm>
#include <span>

#include "text.h"

namespace play {

namespace {

using Values = std::span<const std::string_view>;

// The values DOSBox 0.74 offers for each key (dosbox.cpp); any other it
// replaces by its default.
constexpr std::string_view SB_TYPES[] = {"sb1", "sb2", "sbpro1", "sbpro2", "sb16", "gb", "none"};
constexpr std::string_view SB_PORTS[] = {"220", "240", "260", "280", "2a0", "2c0", "2e0", "300"};
constexpr std::string_view SB_IRQS[] = {"7", "5", "3", "9", "10", "11", "12"};
constexpr std::string_view SB_DMAS[] = {"1", "5", "0", "3", "6", "7"};
constexpr std::string_view GUS_IRQS[] = {"5", "3", "7", "9", "10", "11", "12"};
constexpr std::string_view GUS_DMAS[] = {"3", "0", "1", "5", "6", "7"};
constexpr std::string_view GUS_PORTS[] = {"240", "220", "260", "280", "2a0", "2c0", "2e0", "300"};
constexpr std::string_view MPU_TYPES[] = {"intelligent", "uart", "none"};
constexpr std::string_view OPL_MODES[] = {"auto", "cms", "opl2", "dualopl2", "opl3", "none"};
constexpr std::string_view MACHINES[] = {"hercules", "cga", "tandy", "pcjr", "ega", "vgaonly", "svga_s3", "svga_et3000",
                             "svga_et4000", "svga_paradise", "vesa_nolfb", "vesa_oldvbe"};
// On these machines setup_answers turns an sb16 into an sbpro2, and so names no high DMA.
constexpr std::string_view WITHOUT_HIGH_DMA[] = {"hercules", "cga", "tandy", "pcjr"};

// The value DOSBox takes: the one in effect when DOSBox offers it, else
// its default.
std::string taken(const DosboxLayers& layers, std::string_view section, std::string_view key, Values offered = {})
{
    std::optional<InEffect> value = in_effect(layers, section, key);
    const std::string* fallback = layers.dosbox.default_value(section, key);
    std::string given = value ? ascii_lower(trimmed(value->value)) : "";
    // Without a list any value passes, an unset one as "". With a list, an unset value is not in
    // it and ends at the default: an irq of "4" is not in SB_IRQS, so DOSBox's default is named.
    // "2A0" matches, since it was put in lower case first.
    if (offered.size() == 0 || std::find(offered.begin(), offered.end(), given) != offered.end()) {
        return given;
    }
    // A key without a default is one this DOSBox does not know; the answer is then empty.
    return fallback != nullptr ? ascii_lower(*fallback) : "";
}

// DOSBox's booleans (Value::set_bool): the first word false when it starts
// with '0', 'd' or 'f' or is "off", in any case; anything else, nothing
// included, true.
bool taken_true(const DosboxLayers& layers, std::string_view section, std::string_view key)
{
    // Needed because an empty value counts as true below: a key that DOSBox lacks must not read as
    // switched on.
    if (layers.dosbox.default_value(section, key) == nullptr) {
        return false;
    }
    std::string value = taken(layers, section, key);
    std::string word = value.substr(0, value.find_first_of(" \t\r\n\f\v"));
    // "false" and "disabled" are false by their first letter, "off" only as the whole word; "on"
    // and "offline" are true.
    return word.empty() || (word[0] != '0' && word[0] != 'd' && word[0] != 'f' && word != "off");
}

std::string upper(std::string text)
{
    for (char& c : text) {
        c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return text;
}

// Whatever is not one of the four types gets the last name, so callers must rule out "none" and
// "gb" first.
std::string sound_blaster_name(const std::string& type)
{
    if (type == "sb1") {
        return "Sound Blaster 1.0";
    }
    if (type == "sb2") {
        return "Sound Blaster 2.0";
    }
    if (type == "sbpro1") {
        return "Sound Blaster Pro";
    }
    if (type == "sbpro2") {
        return "Sound Blaster Pro 2";
    }
    return "Sound Blaster 16";
}

} // namespace

std::vector<std::string> setup_answers(const DosboxLayers& layers, bool synthesizer)
{
    std::vector<std::string> lines = {"What to tell the game's set-up program:"};
    if (taken_true(layers, "mixer", "nosound")) {
        lines.push_back("  DOSBox's sound is off (nosound in its [mixer] settings): choose no sound.");
        return lines;
    }
    std::string type = taken(layers, "sblaster", "sbtype", SB_TYPES);
    std::string machine = taken(layers, "dosbox", "machine", MACHINES);
    // Must come before the type is used below: sb16 with machine "tandy" is reported as a Sound
    // Blaster Pro 2, and the FM line follows the changed type too.
    if (type == "sb16" && std::find(std::begin(WITHOUT_HIGH_DMA), std::end(WITHOUT_HIGH_DMA), machine) != std::end(WITHOUT_HIGH_DMA)) {
        type = "sbpro2";
    }
    // Lowered by taken for the comparison and raised again for showing, as in 2A0.
    std::string port = upper(taken(layers, "sblaster", "sbbase", SB_PORTS));
    if (type == "none") {
        lines.push_back("  Sound card:  none");
    } else if (type == "gb") {
        lines.push_back("  Sound card:  Game Blaster (CMS), port " + port);
    } else {
        std::string line = "  Sound card:  " + sound_blaster_name(type) + ", port " + port + ", IRQ " +
                           taken(layers, "sblaster", "irq", SB_IRQS) + ", DMA " +
                           taken(layers, "sblaster", "dma", SB_DMAS);
        if (type == "sb16") {
            line += ", high DMA " + taken(layers, "sblaster", "hdma", SB_DMAS);
        }
        lines.push_back(line);
    }

    // The FM chip: by the Sound Blaster's type unless oplmode names one.
    std::string opl = taken(layers, "sblaster", "oplmode", OPL_MODES);
    // The type decides only under "auto". With sbtype "none" and oplmode "opl2" there is still an
    // FM chip, which is announced below as a plain AdLib.
    bool fm = opl == "auto" ? type != "none" && type != "gb" : opl != "none" && opl != "cms";
    // Takes a synthesizer to play the notes as well as an MPU-401 and a MIDI device that are not
    // "none". mididevice is asked without a list, so any other name will do.
    bool general_midi = synthesizer && taken(layers, "midi", "mpu401", MPU_TYPES) != "none" &&
                        taken(layers, "midi", "mididevice") != "none";
    // General MIDI goes before FM when both are there, and just one music line is given.
    if (general_midi) {
        lines.push_back("  Music:       General MIDI (Roland MPU-401), port 330");
    } else if (fm && type != "none" && type != "gb") {
        lines.push_back("  Music:       " + sound_blaster_name(type) + " (or AdLib)");
    } else if (fm) {
        lines.push_back("  Music:       AdLib");
    } else {
        lines.push_back("  Music:       none");
    }

    if (taken_true(layers, "gus", "gus")) {
        lines.push_back("  Gravis Ultrasound: port " + upper(taken(layers, "gus", "gusbase", GUS_PORTS)) + ", IRQ " +
                        taken(layers, "gus", "gusirq", GUS_IRQS) + ", DMA " + taken(layers, "gus", "gusdma", GUS_DMAS));
    } else {
        lines.push_back("  Gravis Ultrasound: none (DOSBox's is off)");
    }
    return lines;
}

// Line breaks go between the lines only, with none after the last.
Message terminal_message(const std::vector<std::string>& lines)
{
    Message message;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        if (index > 0) {
            message += "\n";
        }
        message += lines[index];
    }
    return message;
}

std::string dos_text(const std::vector<std::string>& lines)
{
    std::vector<std::string> shown = lines;
    // Added to a copy, so the caller's lines can still go to the terminal without this prompt.
    shown.insert(shown.end(), {"", "Press a key to go on, or wait " + std::to_string(NOTICE_SECONDS) + " seconds."});
    std::string text;
    for (const std::string& line : shown) {
        for (char c : line) {
            // Works byte by byte, so a UTF-8 letter of two bytes shows as two question marks.
            // Bytes from 0x80 up fail one of the two tests whether char is signed or not.
            text += c >= ' ' && c < '\x7f' ? c : '?';
        }
        // DOS ends a line with both characters.
        text += "\r\n";
    }
    return text;
}

std::string_view notice_program()
{
    // NOTICE.COM, assembled from notice.asm at build time.
    static constexpr char bytes[] = {
#include "notice_bytes.inc"
    };
    // The length is given because the program may hold zero bytes and has no terminator. The array
    // is static, so the view stays valid after the return.
    return {bytes, sizeof bytes};
}

} // namespace play
