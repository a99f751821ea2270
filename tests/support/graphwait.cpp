#include "support/graphwait.h"

#include <QTest>

#include <memory>
#include <optional>

namespace zuv::test {

namespace {

bool waitForOutcome(FilterGraph &graph, const std::shared_ptr<std::optional<OpenResult>> &outcome,
                    QString *error, int timeout_ms) {
    if (!QTest::qWaitFor([&] { return outcome->has_value(); }, timeout_ms)) {
        graph.clearGraph(); // drops the continuation
        if (error)
            *error = QStringLiteral("the graph did not report in time");
        return false;
    }
    if (error)
        *error = (*outcome)->error;
    return (*outcome)->opened();
}

} // namespace

bool renderAndWait(FilterGraph &graph, const QString &path, QString *error, int timeout_ms) {
    auto outcome = std::make_shared<std::optional<OpenResult>>();
    graph.renderFile(path, nullptr, [outcome](const OpenResult &result) { *outcome = result; });
    return waitForOutcome(graph, outcome, error, timeout_ms);
}

bool adoptAndWait(FilterGraph &graph, GstObjectPtr<GstElement> pipeline, QString *error,
                  int timeout_ms) {
    auto outcome = std::make_shared<std::optional<OpenResult>>();
    graph.adoptPipeline(std::move(pipeline), nullptr,
                        [outcome](const OpenResult &result) { *outcome = result; });
    return waitForOutcome(graph, outcome, error, timeout_ms);
}

} // namespace zuv::test
