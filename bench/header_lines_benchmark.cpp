// Speed of the request headers on their way from the headers dialog to the
// wire: the dialog text parsed into the header map, its masked forms for the
// log, the client's one-entry-per-name pass, the request log's header table
// and libcurl's header list. Each must stay linear in the number of headers.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "data/network/http/body_rules.h"
#include "data/network/http/curl_library.h"
#include "data/network/http/curl_transfer.h"
#include "data/network/http/header_lines.h"
#include "data/network/http/header_names.h"
#include "data/network/http/http_request.h"
#include "platform/log/developer_log.h"
#include "utils/http_logger.h"

namespace {

// An authorization line, then N - 1 lines of distinct names, CRLF-ended as
// pasted text often is.
std::string headerText(int64_t lines)
{
    std::string text = "Authorization: Bearer secret\r\n";
    for (int64_t i = 1; i < lines; ++i) text += "X-Header-" + std::to_string(i) + ": value " + std::to_string(i) + "\r\n";
    return text;
}

// N lines naming N / 2 headers: each name once as written, then once in
// capitals with a later value.
std::string caseTwinText(int64_t lines)
{
    std::string text;
    for (int64_t i = 0; i < lines; ++i) {
        text += (i % 2 == 0 ? "X-Header-" : "X-HEADER-") + std::to_string(i / 2) + ": " + std::to_string(i) + "\n";
    }
    return text;
}

void finish(benchmark::State &state, int64_t bytes)
{
    state.SetComplexityN(state.range(0));
    if (bytes > 0) state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}

// Parses the text over and over; the map must come out with `entries` entries.
void parse(benchmark::State &state, const std::string &text, size_t entries, const char *fault)
{
    size_t parsed = 0;
    for (auto _ : state) {
        const Value headers = HeaderLines::parse(text);
        parsed = headers.size();
        benchmark::DoNotOptimize(parsed);
    }
    if (parsed != entries) state.SkipWithError(fault);
    finish(state, int64_t(text.size()));
}

void BM_ParseLines(benchmark::State &state)
{
    parse(state, headerText(state.range(0)), size_t(state.range(0)), "an entry was lost");
}

void BM_ParseCaseTwins(benchmark::State &state)
{
    parse(state, caseTwinText(state.range(0)), size_t(state.range(0) / 2), "case twins were not merged");
}

void BM_MaskedText(benchmark::State &state)
{
    const std::string text = headerText(state.range(0));
    for (auto _ : state) {
        std::string shown = HeaderLines::masked(text);
        benchmark::DoNotOptimize(shown);
    }
    finish(state, int64_t(text.size()));
}

void BM_MaskedForm(benchmark::State &state)
{
    const std::string text = headerText(state.range(0));
    const Value headers = HeaderLines::parse(text);
    for (auto _ : state) {
        std::string shown = HeaderLines::maskedForm(headers);
        benchmark::DoNotOptimize(shown);
    }
    finish(state, int64_t(text.size()));
}

// What HttpClient::send does to the map it is given.
void BM_MergeNames(benchmark::State &state)
{
    const Value headers = HeaderLines::parse(headerText(state.range(0)));
    for (auto _ : state) {
        Value merged = HeaderNames::merged(headers);
        benchmark::DoNotOptimize(merged);
    }
    finish(state, 0);
}

// The request log's boxes and "Headers" table, written to a sink that only
// counts lines.
void BM_LogRequest(benchmark::State &state)
{
    HttpRequest request;
    request.address = request.fullAddress = "https://example.com/page";
    request.headers = HeaderLines::parse(headerText(state.range(0)));
    size_t lines = 0;
    const DeveloperLog::Sink previous =
        DeveloperLog::setSink([&](const std::string &, const std::string &) { ++lines; });
    PrettyHttpLogger logger;
    for (auto _ : state) logger.onRequest(request);
    DeveloperLog::setSink(previous);
    if (lines == 0) state.SkipWithError("nothing was logged");
    finish(state, 0);
}

// libcurl's list of header lines, as a transfer builds it.
void BM_TransferHeaderList(benchmark::State &state)
{
    try {
        CurlLibrary::get();
    } catch (const CurlUnavailable &error) {
        state.SkipWithError(error.what());
        return;
    }
    std::vector<std::string> lines;
    for (int64_t i = 0; i < state.range(0); ++i) lines.push_back("X-Header-" + std::to_string(i) + ": " + std::to_string(i));
    for (auto _ : state) {
        CurlTransfer transfer("http://127.0.0.1/", lines, BodyRules{}, HttpLimits{});
        benchmark::DoNotOptimize(transfer.handle());
    }
    finish(state, 0);
}

void lineCounts(benchmark::internal::Benchmark *benchmark)
{
    for (const int64_t lines : {1000, 3000, 10000, 30000, 100000}) benchmark->Arg(lines);
}

} // namespace

BENCHMARK(BM_ParseLines)->Apply(lineCounts)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_ParseCaseTwins)->Apply(lineCounts)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_MaskedText)->Apply(lineCounts)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_MaskedForm)->Apply(lineCounts)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_MergeNames)->Apply(lineCounts)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_LogRequest)->Apply(lineCounts)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_TransferHeaderList)->Apply(lineCounts)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

BENCHMARK_MAIN();
