/*
 * Runs a program listing on the simulator without a window and ends by printing the end state as
 * one JSON line on stdout. ApplySimulateSet and ApplySimulateBreak fill TSimulateOptions from the
 * arguments, checking each value as it comes. RunSimulate then reads the listing, optionally
 * builds a scene world, sets the inputs and breakpoints, and hooks a statement listener that
 * prints trace lines and builds the CSV text. After RunUntil it writes the record, sends skip
 * notices and any runtime error to stderr, and prints the JSON that EndState builds by hand from
 * the simulator's accessors.
 */
#include "app/CommandLineSimulate.h"

#include "app/CommandLine.h"
#include "app/ProblemText.h"
#include "document/ListingFile.h"
#include "files/UserFile.h"
#include "gbk/GbkText.h"
#include "sim/SimListing.h"
#include "sim/SimRecord.h"
#include "sim/SimWorld.h"
#include "sim/Simulator.h"
#include "simwindow/SceneFile.h"
#include "simwindow/SimText.h"

#include <QByteArray>
#include <QDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// A notice or the error: statements of the listing may hold control
// characters, shown escaped.
void WriteUtf8(std::FILE* stream, const QString& text) {
    // The text goes out as raw UTF-8 bytes with no newline added, so callers append their own.
    const QByteArray bytes = EscapeControlCharacters(text, true).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

std::string Bool(bool value) {
    return value ? "true" : "false";
}

// A JSON string of UTF-8 text: quotes, backslashes and control characters
// escaped.
std::string JsonString(const std::string& text) {
    std::string json = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", unsigned(byte));
            json += escaped;
        } else {
            json += c;
        }
    }
    return json + "\"";
}

// The scene's part of the end state: the bumps and each zone, in the
// scene's order.
std::string SceneState(const TSimulator& sim) {
    // The text starts with a comma because it is appended after EndState's other fields;
    // ZoneStates is read at each zone's index, so it needs an entry for every zone, and a zone
    // never entered gives first_ms null.
    std::string json = ",\"bumps\":" + std::to_string(sim.Bumps()) + ",\"zones\":[";
    const std::vector<TSceneZone>& zones = sim.World()->Scene().Zones;
    for (std::size_t i = 0; i < zones.size(); ++i) {
        const TSimZoneState& state = sim.ZoneStates()[i];
        json += std::string(i ? "," : "") + "{\"name\":" + JsonString(zones[i].Name) +
                ",\"first_ms\":" +
                (state.FirstMs ? std::to_string(*state.FirstMs) : std::string("null")) +
                ",\"inside\":" + Bool(state.Inside) + "}";
    }
    return json + "]";
}

// Fields come in a fixed order, and the object ends with a newline so it forms the last line of
// stdout; line fields hold the listing's own line numbers, looked up from the statement indexes
// the simulator keeps.
std::string EndState(const TSimulator& sim, TSimStop stop) {
    const std::int64_t now = sim.TimeMs();
    std::string json = "{\"time_ms\":" + std::to_string(now);
    json += ",\"steps\":" + std::to_string(sim.Steps());
    json += ",\"ended\":\"" + std::string(SimStopText(stop)) + "\"";
    if (stop == TSimStop::Error) {
        json += ",\"error\":{\"code\":\"" + std::string(SimErrorCodeText(sim.Fault().Code)) +
                "\",\"line\":" + std::to_string(sim.Lines()[sim.Fault().Line].Number) + "}";
    } else {
        json += ",\"error\":null";
    }
    // Starts gives the starts already made, so a stop before a line's third start reads 2 there
    // and reports hit 3.
    if (stop == TSimStop::Break) {
        // The line stopped before and the start that was due.
        json += ",\"break\":{\"line\":" + std::to_string(sim.Lines()[sim.NextLine()].Number) +
                ",\"hit\":" + std::to_string(sim.Starts(sim.NextLine()) + 1) + "}";
    }
    const TSimPose pose = sim.Pose();
    json += ",\"x_mm\":" + SimOneDecimal(pose.XMm) + ",\"y_mm\":" + SimOneDecimal(pose.YMm) +
            ",\"heading_deg\":" + SimOneDecimal(pose.HeadingDeg, true);
    // The lamps in the order the LED dialog shows them; active-low.
    if (const auto leds = sim.LedValue()) {
        json += ",\"leds\":{\"value\":" + std::to_string(*leds) +
                ",\"PB1\":" + Bool(sim.LampLit(1)) + ",\"PB0\":" + Bool(sim.LampLit(0)) +
                ",\"PB2\":" + Bool(sim.LampLit(2)) + "}";
    } else {
        json += ",\"leds\":null";
    }
    json += ",\"vars\":{";
    bool first = true;
    // Only variables whose bit is set in VariablesSet appear, named from A by bit position: a mask
    // of 5 (bits 0 and 2) gives A and C.
    for (int v = 0; v < int(SimVariableCount); ++v) {
        if (!(sim.VariablesSet() & (1u << v)))
            continue;
        json += std::string(first ? "" : ",") + "\"" + char('A' + v) +
                "\":" + std::to_string(sim.Variable(v));
        first = false;
    }
    json += "},\"ports\":{";
    // Ports are named A, B, … by index, and pin reports the input value the run was given for that
    // port.
    for (int p = 0; p < SimPortCount; ++p) {
        json += std::string(p ? "," : "") + "\"" + char('A' + p) +
                "\":{\"ddr\":" + std::to_string(sim.Ddr(p)) +
                ",\"port\":" + std::to_string(sim.PortOut(p)) +
                ",\"pin\":" + std::to_string(sim.Inputs().Pin[size_t(p)]) + "}";
    }
    json += "}";
    // Without servos the key is still present, as null, like leds and error.
    if (const auto& servos = sim.Servos()) {
        json += ",\"servos\":{\"targets\":[";
        for (std::size_t i = 0; i < servos->Targets.size(); ++i)
            json += (i ? "," : "") + std::to_string(servos->Targets[i]);
        json += "],\"speed\":" + std::to_string(servos->Speed) + "}";
    } else {
        json += ",\"servos\":null";
    }
    // What had started by the time the run stopped.
    std::string notes, said;
    // Only notes and phrases go into the arrays; other event kinds are left out here, and
    // NotSimulated ones become notices in RunSimulate.
    for (const TSimEvent& e : sim.Events()) {
        if (e.TimeMs > now)
            continue;
        if (e.Kind == TSimEvent::TKind::Note) {
            notes += std::string(notes.empty() ? "" : ",") +
                     "{\"time_ms\":" + std::to_string(e.TimeMs) +
                     ",\"midi\":" + std::to_string(e.Value) +
                     ",\"length_ms\":" + std::to_string(e.LengthMs) + "}";
        } else if (e.Kind == TSimEvent::TKind::Said) {
            said += std::string(said.empty() ? "" : ",") +
                    "{\"time_ms\":" + std::to_string(e.TimeMs) +
                    ",\"phrase\":" + std::to_string(e.Value) + "}";
        }
    }
    json += ",\"notes\":[" + notes + "],\"said\":[" + said + "]";
    // On the bare floor there is no world, so bumps and zones are left out entirely, not written
    // as null.
    if (sim.World())
        json += SceneState(sim);
    json += "}\n";
    return json;
}

} // namespace

// Splits at the first '=': no '=' or an empty name such as "=5" is refused. Setting names are
// tried first, with their bounds fetched so a rejected value can be explained with its range; any
// other name is treated as an input.
QString ApplySimulateSet(const QString& assignment, TSimulateOptions& options) {
    const qsizetype eq = assignment.indexOf(u'=');
    if (eq <= 0)
        return u"--set 需要“名称=值”的形式，而不是“%1”"_s.arg(assignment);
    const QString name = assignment.left(eq);
    const QString value = assignment.mid(eq + 1);
    const std::string nameBytes = name.toStdString();
    const std::string valueBytes = value.toStdString();
    TSimSettingBounds bounds;
    if (SimSettingBoundsOf(nameBytes, bounds)) {
        if (SetSimSetting(options.Settings, nameBytes, valueBytes))
            return QString();
        // MinExcluded selects the "greater than Min, at most Max" wording; otherwise the range is
        // inclusive at both ends.
        const QString range = bounds.MinExcluded
                                  ? u"大于 %1、不超过 %2 "_s.arg(bounds.Min).arg(bounds.Max)
                                  : u" %1 到 %2 "_s.arg(bounds.Min).arg(bounds.Max);
        return u"设置 %1 的值“%2”不对：应为%3的%4"_s.arg(name, value, range,
                                                         bounds.Integer ? u"整数"_s : u"数"_s);
    }
    // A throwaway TSimInputs tests whether the name exists, so an unknown name or a bad value
    // leaves options.Inputs unchanged.
    TSimInputs probe;
    if (!SetSimInput(probe, nameBytes, 0)) {
        QStringList settings;
        for (std::string_view setting : SimSettingNames())
            settings << QString::fromLatin1(setting.data(), qsizetype(setting.size()));
        return u"--set 不认识“%1”：可以设置传感器和端口输入 PC0 到 PC4、MIC、ADC0 到 ADC7、"
               u"PINA 到 PIND，以及设置 %2"_s.arg(name, settings.join(u"、"_s));
    }
    bool ok = false;
    // toInt accepts the whole int range, so the 16-bit limits are checked here: "40000" parses but
    // is refused.
    const int number = value.toInt(&ok);
    if (!ok || number < -32768 || number > 32767)
        return u"输入 %1 的值“%2”不对：应为 -32768 到 32767 的整数"_s.arg(name, value);
    SetSimInput(options.Inputs, nameBytes, std::int16_t(number));
    // The name is kept as typed so RunSimulate can refuse inputs that a scene's sensor drives.
    options.InputsSet << name;
    return QString();
}

QString ApplySimulateBreak(const QString& text, TSimulateOptions& options) {
    const qsizetype colon = text.indexOf(u':');
    bool lineOk = false, countOk = true;
    const int line = (colon < 0 ? text : text.left(colon)).toInt(&lineOk);
    qulonglong count = 1;
    if (colon >= 0)
        count = text.mid(colon + 1).toULongLong(&countOk);
    if (!lineOk || !countOk || count == 0 || text.contains(u'+'))
        return u"--break 的值“%1”不对：应为“行号”或“行号:次数”，次数从 1 起"_s.arg(text);
    options.Breaks.emplace_back(std::int32_t(line), std::uint64_t(count));
    return QString();
}

int RunSimulate(const TSimulateOptions& options) {
    const QByteArray bytes = ReadUserFile(options.ListingPath, ListingFileWhat());
    std::vector<TSimLine> lines =
        ReadSimListing(SplitListingText(std::string_view(bytes.constData(), size_t(bytes.size()))));
    if (lines.empty())
        throw std::runtime_error(
            u"%1 中没有程序行，不是程序清单。"_s.arg(QDir::toNativeSeparators(options.ListingPath))
                .toStdString());
    std::shared_ptr<const TSimWorld> world;
    if (!options.ScenePath.isEmpty()) {
        QString error;
        std::optional<TScene> scene = ReadSceneFile(options.ScenePath, error);
        if (!scene)
            throw std::runtime_error(error.toStdString());
        world = std::make_shared<const TSimWorld>(std::move(*scene));
        // A sensor of the scene drives the input: a value given by hand
        // would be overwritten at the first statement that reads it.
        for (const QString& input : options.InputsSet) {
            if (world->Mounted(input.toStdString()))
                throw EUsageError(
                    u"--set 不能设置输入 %1：场景中的传感器在读它"_s.arg(input.toUpper()));
        }
    }
    // Both checks run before the simulation, so a record path that names the listing or the scene
    // is refused before any time is spent running.
    if (!options.RecordPath.isEmpty() &&
        (IsSameFile(options.RecordPath, options.ListingPath) ||
         (!options.ScenePath.isEmpty() && IsSameFile(options.RecordPath, options.ScenePath))))
        throw EUsageError(u"--record 不能写到程序清单或场景文件上"_s);
    // The lines are moved into the simulator; from here on they are read through sim.Lines(),
    // whose indexes are what breakpoints, events and faults refer to.
    TSimulator sim(std::move(lines), options.Settings);
    sim.Inputs() = options.Inputs;
    if (world)
        sim.SetWorld(world);
    // Each --break on the first line of its number, as a jump finds it; one
    // line given twice stops at the smaller count.
    for (const auto& [number, count] : options.Breaks) {
        // Takes the first statement with that number, the same one a jump reaches; NoLine means
        // none was found.
        std::size_t line = TSimulator::NoLine;
        for (std::size_t i = 0; i < sim.Lines().size() && line == TSimulator::NoLine; ++i) {
            if (sim.Lines()[i].Number == number)
                line = i;
        }
        if (line == TSimulator::NoLine)
            throw EUsageError(u"--break %1：程序清单中没有第 %1 行"_s.arg(number));
        std::uint64_t hitCount = count;
        for (const auto& [set, setCount] : sim.Breakpoints()) {
            if (set == line)
                hitCount = std::min(hitCount, setCount);
        }
        if (!sim.SetBreakpoint(line, hitCount))
            throw EUsageError(
                u"--break %1：第 %1 行是注释行，不会运行，不能在它之前停下"_s.arg(number));
    }

    // The statements in UTF-8 for the trace and the messages, decoded once.
    std::vector<QString> texts;
    texts.reserve(sim.Lines().size());
    // texts is indexed like sim.Lines(), so notices and the fault message can use an event's or
    // fault's line index directly.
    for (const TSimLine& line : sim.Lines())
        texts.push_back(GbkDecode(line.Statement));
    std::vector<std::string> utf8;
    // The escaped UTF-8 copies are built only for --trace, and the listener reads utf8 only when
    // tracing.
    if (options.Trace) {
        utf8.reserve(texts.size());
        for (const QString& text : texts)
            utf8.push_back(EscapeControlCharacters(text).toStdString());
    }
    // Every statement's row, however long the run: each is taken as text as
    // it comes, so the record holds one sample at a time.
    std::optional<TSimRecord> record;
    std::string csv;
    if (!options.RecordPath.isEmpty()) {
        // The CSV text grows in memory during the run and is written to the file only after
        // RunUntil returns.
        record.emplace();
        record->Start(sim);
        csv = record->CsvHeader();
    }
    if (options.Trace || record) {
        // The listener captures the simulator, utf8, record and csv by reference and trace by
        // value; it is called with the index of the statement that starts and its time in
        // milliseconds.
        sim.SetStatementListener([&sim, &utf8, &record, &csv,
                                  trace = options.Trace](std::size_t line, std::int64_t t) {
            if (trace) {
                const std::string text = std::to_string(t) + ' ' +
                                         std::to_string(sim.Lines()[line].Number) + ' ' +
                                         utf8[line] + '\n';
                std::fwrite(text.data(), 1, text.size(), stdout);
            }
            // Each row is built from a single sample, which is then cleared, so the record never
            // holds more than one sample and CsvRow(0) is always that one.
            if (record) {
                record->Add(sim);
                csv += record->CsvRow(0);
                record->Clear();
            }
        });
    }

    const TSimStop stop = sim.RunUntil(options.UntilMs, options.MaxSteps);
    // The record is written even when the run stopped on an error or a breakpoint, before anything
    // is printed.
    if (record) {
        WriteUserFile(options.RecordPath, QByteArrayView(csv.data(), qsizetype(csv.size())),
                      u"记录文件"_s);
    }
    for (const TSimEvent& e : sim.Events()) {
        if (e.Kind != TSimEvent::TKind::NotSimulated)
            continue;
        WriteUtf8(stderr, SimNoticeText(sim.Lines()[e.Line].Number, texts[e.Line]) + u'\n');
    }
    // The JSON is printed before the error message, and a failed flush of stdout becomes an
    // exception rather than a quiet exit code.
    const std::string json = EndState(sim, stop);
    std::fwrite(json.data(), 1, json.size(), stdout);
    if (std::fflush(stdout) != 0)
        throw std::runtime_error("无法写出模拟结果");
    // A breakpoint, the time limit or the step limit all count as a run that worked and return 0.
    if (stop != TSimStop::Error)
        return 0;
    const TSimFault& fault = sim.Fault();
    WriteUtf8(stderr,
              SimFaultText(sim.Lines()[fault.Line].Number, texts[fault.Line], fault.Code) + u'\n');
    std::fflush(stderr);
    return 1;
}
