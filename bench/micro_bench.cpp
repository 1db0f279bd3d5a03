#include <benchmark/benchmark.h>

#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <array>
#include <random>
#include <string>
#include <unistd.h>

#include "headless_console.h"
#include "install.h"
#include "memfile.h"
#include "pc.h"
#include "screen.h"
#include "screen_writer.h"
#include "window.h"

namespace {

constexpr std::uint16_t BLOCK_SIZE = 0x4000;

// Text shaped like a long readme: printable lines of 0 to 133 bytes
// (67 on average), LF ended, with a tab now and then. Fixed seed, so every
// run measures the same bytes.
std::string make_text(std::size_t bytes)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> length(0, 133);
    std::uniform_int_distribution<int> printable(0x20, 0x7E);
    std::string text;
    text.reserve(bytes + 200);
    while (text.size() < bytes) {
        int n = length(random);
        for (int i = 0; i < n; ++i) {
            text += i % 29 == 28 ? '\t' : static_cast<char>(printable(random));
        }
        text += '\n';
    }
    return text;
}

// A scratch directory holding one generated file, made current for the
// process: the memory file reaches it through its DOS name.
class TextFile {
public:
    explicit TextFile(std::size_t bytes)
    {
        char pattern[] = "/tmp/brumvel-bench-XXXXXX";
        directory_ = mkdtemp(pattern);
        text_ = make_text(bytes);
        std::ofstream(directory_ / "BENCH.TXT", std::ios::binary) << text_;
        std::filesystem::current_path(directory_);
    }
    ~TextFile() { std::filesystem::remove_all(directory_); }
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    std::size_t size() const { return text_.size(); }
    static constexpr const char* name = "BENCH.TXT";

private:
    std::filesystem::path directory_;
    std::string text_;
};

// The emulated 80x25 screen that the launcher draws on, powered on once.
HeadlessConsole& machine()
{
    static HeadlessConsole console{80, 25};
    static bool on = [] {
        pc_power_on(console);
        screen_init(0);
        return true;
    }();
    (void)on;
    return console;
}

void BM_MemFileLoad(benchmark::State& state)
{
    TextFile file(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        MemFile memory(TextFile::name, 0, "rb", BLOCK_SIZE);
        benchmark::DoNotOptimize(memory.size);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_MemFileLoad)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

void BM_MemFileReadLine(benchmark::State& state)
{
    TextFile file(16 << 20);
    MemFile memory(TextFile::name, 0, "rb", BLOCK_SIZE);
    char buffer[1024];
    std::int64_t lines = 0;
    for (auto _ : state) {
        memory.seek(0, SEEK_SET);
        do {
            memory.read_line(sizeof buffer, buffer);
            ++lines;
        } while (!memory.at_end());
        benchmark::DoNotOptimize(buffer);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * memory.size));
    state.SetItemsProcessed(lines);
}
BENCHMARK(BM_MemFileReadLine)->Unit(benchmark::kMillisecond);

// The viewer's split of a loaded file into one heap string per line; the
// list is freed outside the timing, as the viewer frees it only on Esc.
void BM_ViewerLineSplit(benchmark::State& state)
{
    TextFile file(16 << 20);
    MemFile memory(TextFile::name, 0, "rb", BLOCK_SIZE);
    std::int64_t lines = 0;
    for (auto _ : state) {
        memory.seek(0, SEEK_SET);
        auto* list = new DLList(1);
        read_lines(&memory, list);
        state.PauseTiming();
        lines += list->count();
        delete list;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * memory.size));
    state.SetItemsProcessed(lines);
}
BENCHMARK(BM_ViewerLineSplit)->Unit(benchmark::kMillisecond);

// One page of the viewer drawn per iteration, paging down through a long
// file and starting over at its end.
void BM_DrawTextPage(benchmark::State& state)
{
    machine();
    TextFile file(1 << 20);
    MemFile memory(TextFile::name, 0, "rb", BLOCK_SIZE);
    DLList lines(1);
    read_lines(&memory, &lines);
    Window window(FRAME_DOUBLE, 0, 0, 80, 25, 0x1F, TextFile::name, 0);
    DLNode* top = lines.head();
    for (auto _ : state) {
        draw_text_page(&window, &lines, top);
        top = top == lines.tail() ? lines.head() : move_lines(&lines, top, window.inner_height);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * window.inner_width * window.inner_height);
}
BENCHMARK(BM_DrawTextPage);

void BM_FullScreenWindow(benchmark::State& state)
{
    machine();
    for (auto _ : state) {
        Window window(FRAME_DOUBLE, 0, 0, 80, 25, 0x1F, "README.TXT", 0);
        benchmark::DoNotOptimize(window.save_buffer);
    }
    state.SetItemsProcessed(state.iterations());
    // Saved once and given back once.
    state.SetBytesProcessed(state.iterations() * 80 * 25 * 2 * 2);
}
BENCHMARK(BM_FullScreenWindow);

// Characters written across the whole screen, wrapping and scrolling at
// the bottom as text output does.
void BM_ScreenPutch(benchmark::State& state)
{
    machine();
    screen_set_cursor(0, 0);
    std::uint8_t character = 0x20;
    for (auto _ : state) {
        screen_putch(character);
        character = character == 0x7E ? 0x20 : static_cast<std::uint8_t>(character + 1);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * 2);
}
BENCHMARK(BM_ScreenPutch);

void BM_ScreenFill(benchmark::State& state)
{
    machine();
    std::uint8_t character = 0xB0;
    for (auto _ : state) {
        screen_fill(0, 0, 80, 25, 0x1F, character);
        character ^= 1;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 80 * 25);
    state.SetBytesProcessed(state.iterations() * 80 * 25 * 2);
}
BENCHMARK(BM_ScreenFill);

// The console's presentation of a frame, as terminal bytes for an xterm,
// sent to /dev/null: each frame here differs from the last in every cell
// (a new page) or has its inner rows moved up by one (a line down).
class Presentation {
public:
    Presentation()
    {
        sink_ = open("/dev/null", O_WRONLY);
        caps_.load("xterm-256color", sink_);
        ScreenWriter::Glyphs glyphs;
        for (int b = 0; b < 256; ++b) {
            glyphs[b].bytes[0] = b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '#';
            glyphs[b].size = 1;
        }
        writer_.setup(sink_, caps_, glyphs);
        std::mt19937 random(3);
        for (auto& cell : text_) {
            cell = static_cast<std::uint16_t>(0x1F00 | std::uniform_int_distribution<int>(0x20, 0x7E)(random));
        }
    }
    ~Presentation() { close(sink_); }
    Presentation(const Presentation&) = delete;
    Presentation& operator=(const Presentation&) = delete;

    // Shows the 80x25 window of the text that starts at line first.
    void show(int first)
    {
        DisplayView frame = {text_.data() + first * 80, 80, 25, 0, 0, false, DEFAULT_VIDEO_MODE};
        writer_.update(frame, 80, 25);
    }

private:
    int sink_ = -1;
    TerminalCaps caps_;
    ScreenWriter writer_;
    std::array<std::uint16_t, 80 * 200> text_{};
};

void BM_PresentFullScreen(benchmark::State& state)
{
    Presentation presentation;
    int first = 0;
    for (auto _ : state) {
        presentation.show(first);
        first = first == 0 ? 100 : 0;
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * 80 * 25 * 2);
}
BENCHMARK(BM_PresentFullScreen);

void BM_PresentLineDown(benchmark::State& state)
{
    Presentation presentation;
    int first = 0;
    for (auto _ : state) {
        presentation.show(first);
        first = first == 174 ? 0 : first + 1;
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * 80 * 25 * 2);
}
BENCHMARK(BM_PresentLineDown);

} // namespace

BENCHMARK_MAIN();
