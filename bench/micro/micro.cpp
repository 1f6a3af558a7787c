// Micro-benchmarks of the two paths whose cost grows with their input: the address
// box's history list, and scrambling and packing a body of the largest size a post
// takes. Prints a one-line summary ("MICRO {json}") after Google Benchmark's table.
#include "account/formpost.h"
#include "account/scrambler.h"

#include <benchmark/benchmark.h>
// The address box of the front end built: the GTK widget, or the Qt one.
#ifdef CORVALENT_GTK_FRONTEND
#include "controls/addressboxwidget.h"

#include <QCoreApplication>

#include <gtk/gtk.h>
using AddressBoxUnderTest = AddressBoxWidget;
#else
#include "platform/addressbox.h"

#include <QApplication>
using AddressBoxUnderTest = AddressBox;
#endif

#include <malloc.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>

namespace {

// What one scramble and pack of a 32,768-character body, yields included, may cost.
constexpr double kScramblePackBudgetMs = 5.0;
constexpr int kEntries = 100000;
constexpr int kWindow = 10000;

using Clock = std::chrono::steady_clock;

double heapBytes()
{
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks) + double(m.hblkhd);
}

QString entry(int i)
{
    return QStringLiteral("https://www.example.com/section/page-%1.html").arg(i);
}

// Time and heap of the first and the last 10,000 appends to one list of 100,000.
void AddressBoxGrowth(benchmark::State& state)
{
    double first = 0, last = 0, firstBytes = 0, lastBytes = 0;
    for (auto _ : state) {
        AddressBoxUnderTest box;
        box.setText(QStringLiteral("typed text"));
#ifdef CORVALENT_GTK_FRONTEND
        GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_container_add(GTK_CONTAINER(window), box.widget());
        gtk_widget_show_all(window);
#else
        box.show();
#endif
        const auto append = [&box](int from, int to, double* seconds, double* bytes) {
            const double heap0 = heapBytes();
            const auto t0 = Clock::now();
            for (int i = from; i < to; ++i)
                box.appendItem(entry(i));
            *seconds = std::chrono::duration<double>(Clock::now() - t0).count();
            *bytes = heapBytes() - heap0;
        };
        double t1 = 0, t2 = 0, t3 = 0, b1 = 0, b2 = 0, b3 = 0;
        append(0, kWindow, &t1, &b1);
        append(kWindow, kEntries - kWindow, &t2, &b2);
        append(kEntries - kWindow, kEntries, &t3, &b3);
#ifdef CORVALENT_GTK_FRONTEND
        const QString text = box.text();
        gtk_widget_destroy(window);
#else
        const QString text = box.currentText();
#endif
        if (box.count() != kEntries || text != QStringLiteral("typed text"))
            state.SkipWithError("the list or the text came out wrong");
        state.SetIterationTime(t1 + t3);
        first += t1;
        last += t3;
        firstBytes += b1;
        lastBytes += b3;
    }
    const double n = double(state.iterations());
    state.counters["first10k_ms"] = first / n * 1e3;
    state.counters["last10k_ms"] = last / n * 1e3;
    state.counters["ratio"] = last / first;
    state.counters["first10k_B/entry"] = firstBytes / n / kWindow;
    state.counters["last10k_B/entry"] = lastBytes / n / kWindow;
}
BENCHMARK(AddressBoxGrowth)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

QString largestBody()
{
    const QString piece = QStringLiteral("UserLogin=someone%40example.com&UserPassword=pass+word&");
    QString body;
    while (body.size() < 32768)
        body += piece;
    body.truncate(32768);
    return body;
}

// The unscramble and pack of the automatic login at the largest body a post takes;
// the yield is the event loop's, as in the program, and is counted.
void ScramblePack32k(benchmark::State& state)
{
    const bool withYield = state.range(0) != 0;
    const QString body = largestBody();
    qint64 yields = 0;
    const std::function<void()> yield = [&yields] {
        ++yields;
        QCoreApplication::processEvents();
    };
    for (auto _ : state) {
        const std::optional<QString> text =
            account::scramble(body, account::kCredentialKey, withYield ? yield : nullptr);
        QByteArray bytes;
        const Status packed = account::PackPostData(bytes, text.value_or(QString()));
        if (!text || !packed || bytes.size() != body.size())
            state.SkipWithError("scramble or pack failed");
        benchmark::DoNotOptimize(bytes.constData());
    }
    state.counters["yields"] =
        benchmark::Counter(double(yields), benchmark::Counter::kAvgIterations);
    state.counters["budget_ms"] = kScramblePackBudgetMs;
}
BENCHMARK(ScramblePack32k)->ArgName("yield")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Google Benchmark's table, and the figures the summary line needs.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal: a reporter of one's own does not follow --benchmark_color.
    SummaryReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            Figures& f = figures[run.benchmark_name()];
            f.ms = run.GetAdjustedRealTime();  // every benchmark here reports milliseconds
            for (const auto& [name, counter] : run.counters)
                f.counters[name] = counter.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    struct Figures {
        double ms = -1;
        std::map<std::string, double> counters;
    };
    std::map<std::string, Figures> figures;
};

}

int main(int argc, char* argv[])
{
#ifdef CORVALENT_GTK_FRONTEND
    // GTK 3 draws only on a display: scripts/bench gives it an X server of its own.
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        return 1;
    }
    QCoreApplication app(argc, argv);
#else
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto& growth = reporter.figures["AddressBoxGrowth/iterations:3/manual_time"].counters;
    const auto& packed = reporter.figures["ScramblePack32k/yield:1"];
    const auto& bare = reporter.figures["ScramblePack32k/yield:0"];
    const auto counter = [](const std::map<std::string, double>& c, const char* name) {
        const auto it = c.find(name);
        return it == c.end() ? -1.0 : it->second;
    };
    // A benchmark left out (--benchmark_filter) shows as "-" and as null.
    const auto text = [](double v, const char* format) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, format, v);
        return v < 0 ? std::string("-") : std::string(buffer);
    };
    const auto json = [](double v, const char* format) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, format, v);
        return v < 0 ? std::string("null") : std::string(buffer);
    };
    const double ratio = counter(growth, "ratio");
    const double yields = counter(packed.counters, "yields");
    std::printf(
        "\nAddress box: the last 10,000 of 100,000 appends take %s x the first 10,000"
        " (goal <= 1.5)\n",
        text(ratio, "%.2f").c_str());
    std::printf(
        "Scramble + pack of 32,768 characters with %s yields: %s ms (budget %.1f ms;"
        " without yields %s ms)\n",
        text(yields, "%.0f").c_str(), text(packed.ms, "%.3f").c_str(), kScramblePackBudgetMs,
        text(bare.ms, "%.3f").c_str());
    std::printf(
        "MICRO {\"growth_ratio\": %s, \"first10k_ms\": %s, \"last10k_ms\": %s, "
        "\"first10k_bytes_per_entry\": %s, \"last10k_bytes_per_entry\": %s, "
        "\"scramble_pack_ms\": %s, \"scramble_pack_no_yield_ms\": %s, "
        "\"yields\": %s, \"budget_ms\": %.1f}\n",
        json(ratio, "%.3f").c_str(), json(counter(growth, "first10k_ms"), "%.2f").c_str(),
        json(counter(growth, "last10k_ms"), "%.2f").c_str(),
        json(counter(growth, "first10k_B/entry"), "%.1f").c_str(),
        json(counter(growth, "last10k_B/entry"), "%.1f").c_str(), json(packed.ms, "%.3f").c_str(),
        json(bare.ms, "%.3f").c_str(), json(yields, "%.0f").c_str(), kScramblePackBudgetMs);
    return 0;
}
