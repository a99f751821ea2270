#pragma once

#include "platform/filtergraph.h"

#include <QString>

namespace zuv::test {

// Opens the file (or takes the pipeline) and processes events until the graph reports; true
// when it opened, else *error (when given) holds the graph's text.
bool renderAndWait(FilterGraph &graph, const QString &path, QString *error = nullptr,
                   int timeout_ms = 20000);
bool adoptAndWait(FilterGraph &graph, GstObjectPtr<GstElement> pipeline, QString *error = nullptr,
                  int timeout_ms = 20000);

} // namespace zuv::test
