// A failure that escapes an event handler, met by the application's own handler.
#include "windowsupport/libraryfixture.h"
#include "windowsupport/messageboxes.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTest>

#include <functional>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace {

// An object whose handler fails the way a handler fails when the memory runs out.
class FailingHandler : public QObject
{
public:
    explicit FailingHandler(std::function<void()> fail) : m_fail(std::move(fail)) {}
    int handled = 0;

protected:
    void customEvent(QEvent *) override
    {
        ++handled;
        m_fail();
    }

private:
    std::function<void()> m_fail;
};

struct HandlerFailureCase
{
    const char *name;
    std::function<void()> fail;
    std::string message;
};

void PrintTo(const HandlerFailureCase &row, std::ostream *out)
{
    *out << row.name;
}

class HandlerFailure : public testing::TestWithParam<HandlerFailureCase>
{};

// Catches a handler that lets every failure but the program's own error type end the program,
// settings and all: every failure of a handler is shown in the error box and the event loop
// goes on.
TEST_P(HandlerFailure, ShowsTheErrorBoxAndTheLoopGoesOn)
{
    const HandlerFailureCase &row = GetParam();
    FailingHandler handler(row.fail);
    std::string message;
    answerNextMessageBox(Qt::Key_Return, &message);
    QCoreApplication::postEvent(&handler, new QEvent(QEvent::User));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !message.empty(); }, 5000));
    EXPECT_EQ(message, row.message);
    QCoreApplication::postEvent(&handler, new QEvent(QEvent::User));
    answerNextMessageBox(Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return handler.handled == 2; }, 5000));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, HandlerFailure,
    testing::Values(HandlerFailureCase{"OutOfMemory", [] { throw std::bad_alloc(); },
                                       "Zu wenig Arbeitsspeicher."},
                    HandlerFailureCase{"TooLong",
                                       [] { throw std::length_error("vector::reserve"); },
                                       "Zu wenig Arbeitsspeicher."},
                    HandlerFailureCase{"Other",
                                       [] { throw std::invalid_argument("Falscher Wert"); },
                                       "Falscher Wert."}),
    [](const testing::TestParamInfo<HandlerFailureCase> &info) {
        return std::string(info.param.name);
    });

} // namespace
