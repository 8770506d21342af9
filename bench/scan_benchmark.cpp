// Speed of the page scan: on a large real page (the Python library reference
// pages, concatenated), against a bare memchr pass over the same bytes and
// against node's own engine (V8) running the same pattern on the same text,
// and on hostile lines that must stay linear.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "capture/page_scanner.h"
#include "text/utf8.h"

namespace {

constexpr const char *pagesFolder = "/usr/share/doc/python3-doc/html/library";

std::string realPage;

// Every .html file under the folder, in name order, one after the other.
std::string loadRealPage()
{
    std::error_code error;
    if (!std::filesystem::is_directory(pagesFolder, error)) return {};
    std::vector<std::filesystem::path> files;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(pagesFolder, error))
        if (entry.is_regular_file() && entry.path().extension() == ".html") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::string page;
    for (const auto &file : files) {
        std::ifstream in(file, std::ios::binary);
        page.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The scanner takes decoded text, as the app gives it.
    return Utf8::withReplacement(page);
}

size_t listedAssets(const std::string &page)
{
    size_t listed = 0;
    PageScanner::forEachAsset(page, [&](const TagMatch &) { ++listed; });
    return listed;
}

size_t openingBrackets(const std::string &page)
{
    size_t count = 0;
    const char *at = page.data();
    const char *const end = at + page.size();
    while ((at = static_cast<const char *>(std::memchr(at, '<', size_t(end - at)))) != nullptr) {
        ++count;
        ++at;
    }
    return count;
}

// node's side: the same pattern and the same listing tests over the page
// read as UTF-8, timed inside node on the process's CPU time (as the rates
// above are), once to warm up and then `runs` times. Prints the median rate
// in bytes per second and the number of listed references.
constexpr const char *nodeScript = R"js('use strict';
const fs = require('fs');
const tagPattern = /<(link|img|script).*?(href|src|imagesrcset)="(.*?)".*?>/g;
const urlRule = /https?:\/\/(www\.)?[-a-zA-Z0-9@:%._\+~#=]{1,256}\.[a-zA-Z0-9()]{1,6}\b([-a-zA-Z0-9()@:%_\+.~#?&//=]*)/;
const [file, runs] = process.argv.slice(2);
const bytes = fs.statSync(file).size;
const text = fs.readFileSync(file, 'utf8');
function listed() {
    let count = 0;
    for (const m of text.matchAll(tagPattern))
        if (m[3] !== undefined && !urlRule.test(m[3]) && m[3].includes('.')) ++count;
    return count;
}
let count = listed();
const rates = [];
for (let i = 0; i < Number(runs); ++i) {
    const before = process.cpuUsage();
    count = listed();
    const spent = process.cpuUsage(before);
    rates.push(bytes / ((spent.user + spent.system) / 1e6));
}
rates.sort((a, b) => a - b);
console.log(rates[rates.length >> 1], count);
)js";

struct NodeRate {
    double bytesPerSecond = 0;
    long listed = -1;
    std::string trouble; // why there is no rate
};

// The page and the script go to a temporary folder, removed after; node is
// started directly, with no shell between.
NodeRate nodeRate(const std::string &page, int runs)
{
    NodeRate rate;
    QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty()) node = QStandardPaths::findExecutable(QStringLiteral("nodejs"));
    if (node.isEmpty()) {
        rate.trouble = "node is not on PATH";
        return rate;
    }
    const QTemporaryDir folder;
    const auto write = [&](const QString &name, std::string_view content) {
        QFile file(folder.filePath(name));
        return file.open(QIODevice::WriteOnly)
            && file.write(content.data(), qint64(content.size())) == qint64(content.size());
    };
    if (!folder.isValid() || !write(QStringLiteral("page.html"), page)
        || !write(QStringLiteral("scan_rate.js"), nodeScript)) {
        rate.trouble = "cannot write the page and the script to a temporary folder";
        return rate;
    }
    QProcess process;
    process.start(node, {folder.filePath(QStringLiteral("scan_rate.js")), folder.filePath(QStringLiteral("page.html")),
                         QString::number(runs)});
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        rate.trouble = "node failed: " + process.errorString().toStdString();
        return rate;
    }
    const QList<QByteArray> fields = process.readAllStandardOutput().simplified().split(' ');
    if (fields.size() == 2) {
        rate.bytesPerSecond = fields[0].toDouble();
        rate.listed = fields[1].toLong();
    }
    if (rate.bytesPerSecond <= 0) rate.trouble = "node printed no rate";
    return rate;
}

void BM_ScanRealPage(benchmark::State &state)
{
    if (realPage.empty()) {
        state.SkipWithError("no pages under /usr/share/doc/python3-doc/html/library (install python3-doc)");
        return;
    }
    size_t listed = 0;
    for (auto _ : state) {
        listed = listedAssets(realPage);
        benchmark::DoNotOptimize(listed);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(realPage.size()));
    state.counters["listed"] = double(listed);
    state.counters["MB"] = double(realPage.size()) / 1e6;
}
BENCHMARK(BM_ScanRealPage)->Unit(benchmark::kMillisecond);

void BM_MemchrPass(benchmark::State &state)
{
    if (realPage.empty()) {
        state.SkipWithError("no pages under /usr/share/doc/python3-doc/html/library (install python3-doc)");
        return;
    }
    size_t brackets = 0;
    for (auto _ : state) {
        brackets = openingBrackets(realPage);
        benchmark::DoNotOptimize(brackets);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(realPage.size()));
    state.counters["brackets"] = double(brackets);
}
BENCHMARK(BM_MemchrPass)->Unit(benchmark::kMillisecond);

// One line: "<img " then N times `src="x.png" `, never closed by ">".
void BM_HostileLine(benchmark::State &state)
{
    std::string line = "<img ";
    for (int64_t i = 0; i < state.range(0); ++i) line += "src=\"x.png\" ";
    size_t matches = 0;
    for (auto _ : state) {
        matches = 0;
        PageScanner::forEachMatch(line, [&](const TagMatch &) { ++matches; });
        benchmark::DoNotOptimize(matches);
    }
    if (matches != 0) state.SkipWithError("the unclosed line matched");
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(line.size()));
}

// One line: N times "<img ", never closed, every one a place a match could start.
void BM_RepeatedOpenings(benchmark::State &state)
{
    std::string line;
    for (int64_t i = 0; i < state.range(0); ++i) line += "<img ";
    line += "src=\"x.png\"";
    size_t matches = 0;
    for (auto _ : state) {
        matches = 0;
        PageScanner::forEachMatch(line, [&](const TagMatch &) { ++matches; });
        benchmark::DoNotOptimize(matches);
    }
    if (matches != 0) state.SkipWithError("the unclosed line matched");
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(line.size()));
}

void hostileSizes(benchmark::internal::Benchmark *benchmark)
{
    for (int64_t n = 1000; n <= 64000; n *= 2) benchmark->Arg(n);
    benchmark->Arg(5000);
}
BENCHMARK(BM_HostileLine)->Apply(hostileSizes)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);
BENCHMARK(BM_RepeatedOpenings)->Apply(hostileSizes)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);

// The console report, also keeping the real-page rates to compare them.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            // Single runs, or the medians when only aggregates are reported.
            const bool single = run.run_type == Run::RT_Iteration;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const auto rate = run.counters.find("bytes_per_second");
            if (failed(run) || !(single || median) || rate == run.counters.end()) continue;
            if (run.run_name.function_name == "BM_ScanRealPage") keep(scanRate, rate->second);
            if (run.run_name.function_name == "BM_MemchrPass") keep(memchrRate, rate->second);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    double scanRate = 0;
    double memchrRate = 0;

private:
    static void keep(double &best, double rate) { best = std::max(best, rate); }

    // Google Benchmark 1.8 replaced the run's error_occurred by skipped.
    template <typename R>
    static bool failed(const R &run)
    {
        if constexpr (requires { run.skipped; }) return run.skipped != 0;
        else return run.error_occurred;
    }
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    realPage = loadRealPage();
    if (realPage.empty())
        std::fprintf(stderr, "No pages under %s (install python3-doc): the real-page benchmarks are skipped.\n",
                     pagesFolder);

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    if (reporter.scanRate > 0) {
        // Only when the real page was scanned: node's rate on the same text.
        const NodeRate node = nodeRate(realPage, 10);
        std::printf("real page: %.1f MB, scan %.0f MB/s", double(realPage.size()) / 1e6, reporter.scanRate / 1e6);
        if (node.trouble.empty()) std::printf(", node %.0f MB/s", node.bytesPerSecond / 1e6);
        if (reporter.memchrRate > 0) std::printf(", memchr %.0f MB/s", reporter.memchrRate / 1e6);
        std::printf("\n");
        if (reporter.memchrRate > 0) std::printf("scan/memchr ratio: %.2f\n", reporter.memchrRate / reporter.scanRate);
        if (node.trouble.empty()) {
            // As above, the ratio of the times: below 1 when the scan is faster.
            std::printf("scan/node ratio: %.2f (node lists %ld references)\n", node.bytesPerSecond / reporter.scanRate,
                        node.listed);
        } else {
            std::printf("node's rate is skipped: %s\n", node.trouble.c_str());
        }
    }
    benchmark::Shutdown();
    return 0;
}
