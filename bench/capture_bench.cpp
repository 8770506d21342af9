// Does what a user does, without a window: applies the URL rule to URL, runs
// the real page capture with the folder picker answering FOLDER, waits for it
// to finish and then, unless --capture-only, runs the download of every
// listed asset. --headers FILE saves the file's text as the request headers
// first, as the headers dialog does. --ca-file FILE checks https servers
// against the certificate authorities in FILE instead of the system's file
// (a benchmark's own authority, added to a copy of the system's). The
// developer log goes to standard error.
//
//   capture_bench [--capture-only] [--headers FILE] [--ca-file FILE] URL FOLDER
//
// Exit status: 0 when the capture succeeded, 1 when it failed, its page not
// saved included (its reason is printed as "capture failed: ..."; the assets
// are then not fetched) or the URL was refused, 2 for a usage error
// or an unreadable headers file, 128 + the signal's number when SIGTERM,
// SIGHUP or SIGINT ended it (the first that came): what was in flight is then
// dropped, and nothing of it is left in FOLDER. A signal ignored when the
// program starts (SIGHUP under nohup) stays ignored.

#include <cstdio>
#include <memory>

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include "data/network/http/http_client.h"
#include "data/network/http/http_service.h"
#include "platform/log/termination_signals.h"
#include "platform/toolkit/given_folder_picker.h"
#include "ui/screens/home/home_page_state.h"

namespace {

struct Options {
    bool captureOnly = false;
    QString headersFile;
    QString certificateAuthorities;
    QString url;
    QString folder;
};

int usage()
{
    std::fputs("usage: capture_bench [--capture-only] [--headers FILE] [--ca-file FILE] URL FOLDER\n", stderr);
    return 2;
}

std::optional<Options> parse(const QStringList &arguments)
{
    Options options;
    QStringList positional;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QLatin1String("--capture-only")) {
            options.captureOnly = true;
        } else if (argument == QLatin1String("--headers") && i + 1 < arguments.size()) {
            options.headersFile = arguments[++i];
        } else if (argument == QLatin1String("--ca-file") && i + 1 < arguments.size()) {
            options.certificateAuthorities = arguments[++i];
        } else if (argument.startsWith(QLatin1String("--"))) {
            return std::nullopt;
        } else {
            positional << argument;
        }
    }
    if (positional.size() != 2) return std::nullopt;
    options.url = positional[0];
    options.folder = positional[1];
    return options;
}

QCoro::Task<int> run(const Options &options)
{
    if (!options.certificateAuthorities.isEmpty()) {
        HttpLimits limits = HttpService::client().limits();
        limits.certificateAuthorities = options.certificateAuthorities.toStdString();
        HttpService::client().setLimits(limits);
    }
    auto picker = std::make_shared<GivenFolderPicker>(options.folder.toStdString());
    HomePageState state(picker);
    if (!options.headersFile.isEmpty()) {
        QFile file(options.headersFile);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(options.headersFile));
            co_return 2;
        }
        state.headersController.setText(QString::fromUtf8(file.readAll()));
        state.saveHeaders();
    }
    state.urlController.setText(options.url);
    if (const auto refusal = state.urlValidator(state.urlController.toStdString())) {
        std::fprintf(stderr, "%s\n", refusal->c_str());
        co_return 1;
    }

    // Asked to end: what is in flight stops at once and the flows end.
    int endedBy = 0;
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::received, &state, [&](int signal) {
        // The first request ends the run; a later one changes nothing.
        if (endedBy) return;
        endedBy = signal;
        state.stop();
    });

    bool captured = false;
    QObject::connect(&state, &HomePageState::captureEnded, [&](const CaptureResult &result) {
        captured = result.succeeded();
        if (result.failure) std::fprintf(stderr, "capture failed: %s\n", result.failure->c_str());
    });
    co_await state.getContent();
    if (captured && !options.captureOnly && !endedBy) co_await state.downloadContent();
    if (endedBy) co_return 128 + endedBy;
    co_return captured ? 0 : 1;
}

QCoro::Task<> runAndQuit(Options options)
{
    const int status = co_await run(options);
    QCoreApplication::exit(status);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const auto options = parse(QCoreApplication::arguments());
    if (!options) return usage();
    QTimer::singleShot(0, [&options] { runAndQuit(*options); });
    return QCoreApplication::exec();
}
