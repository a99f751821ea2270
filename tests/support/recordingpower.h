#pragma once

#include "platform/power.h"

#include <QList>

namespace zuv {

// Test double: records the force flag of every call.
class RecordingPowerService : public PowerService {
public:
    bool powerOff(bool force) override {
        m_calls.append(force);
        return m_result;
    }
    void setResult(bool result) { m_result = result; }
    const QList<bool> &calls() const { return m_calls; }

private:
    QList<bool> m_calls;
    bool m_result = true;
};

} // namespace zuv
