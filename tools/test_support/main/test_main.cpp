// The main of every test binary: GoogleTest's own, except that under CI=true a skipped test
// fails. A missing oracle, reference or tool must not pass as green on a fresh machine.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace {

// GoogleTest cannot turn a skip into a failure from a listener, so this printer stands in for
// the default one: it reports skips as failures (CTest takes "[  SKIPPED ]" as a skip whatever
// the exit code) and main fails the run.
class SkipFailsPrinter : public testing::TestEventListener {
public:
    explicit SkipFailsPrinter(testing::TestEventListener* inner) : inner_(inner) {}

    int skipped() const { return skipped_; }

    void OnTestProgramStart(const testing::UnitTest& u) override { inner_->OnTestProgramStart(u); }
    void OnTestIterationStart(const testing::UnitTest& u, int i) override { inner_->OnTestIterationStart(u, i); }
    void OnEnvironmentsSetUpStart(const testing::UnitTest& u) override { inner_->OnEnvironmentsSetUpStart(u); }
    void OnEnvironmentsSetUpEnd(const testing::UnitTest& u) override { inner_->OnEnvironmentsSetUpEnd(u); }
    void OnTestSuiteStart(const testing::TestSuite& s) override { inner_->OnTestSuiteStart(s); }
    void OnTestStart(const testing::TestInfo& t) override { inner_->OnTestStart(t); }
    void OnTestPartResult(const testing::TestPartResult& r) override { inner_->OnTestPartResult(r); }
    void OnTestEnd(const testing::TestInfo& t) override
    {
        if (!t.result()->Skipped()) {
            inner_->OnTestEnd(t);
            return;
        }
        ++skipped_;
        std::printf("[  FAILED  ] %s.%s: skipped under CI=true\n", t.test_suite_name(), t.name());
        std::fflush(stdout);
    }
    void OnTestSuiteEnd(const testing::TestSuite& s) override { inner_->OnTestSuiteEnd(s); }
#ifndef GTEST_REMOVE_LEGACY_TEST_CASEAPI_
    // The default printer still prints suite headers through the legacy names.
    void OnTestCaseStart(const testing::TestCase& s) override { inner_->OnTestCaseStart(s); }
    void OnTestCaseEnd(const testing::TestCase& s) override { inner_->OnTestCaseEnd(s); }
#endif
    void OnEnvironmentsTearDownStart(const testing::UnitTest& u) override { inner_->OnEnvironmentsTearDownStart(u); }
    void OnEnvironmentsTearDownEnd(const testing::UnitTest& u) override { inner_->OnEnvironmentsTearDownEnd(u); }
    void OnTestIterationEnd(const testing::UnitTest& u, int i) override
    {
        if (skipped_ == 0) {
            inner_->OnTestIterationEnd(u, i);
            return;
        }
        std::printf("[  FAILED  ] %d test(s) skipped under CI=true\n", skipped_);
        std::fflush(stdout);
    }
    void OnTestProgramEnd(const testing::UnitTest& u) override { inner_->OnTestProgramEnd(u); }

private:
    std::unique_ptr<testing::TestEventListener> inner_;
    int skipped_ = 0;
};

bool on_ci()
{
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string_view(ci) == "true";
}

} // namespace

// GStreamer, GLib, GIO and fontconfig keep registries, bus workers, type tables and font caches
// until exit without a pointer LeakSanitizer can follow, and so, now and then, does the SRT
// library the media decoders load. One list for every test binary.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libgstreamer-1.0.so\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libgio-2.0.so\n"
           "leak:libfontconfig.so\nleak:libsrt-gnutls.so\n";
}

int main(int argc, char** argv)
{
    testing::InitGoogleMock(&argc, argv);
    if (!on_ci()) return RUN_ALL_TESTS();
    testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
    auto* printer = new SkipFailsPrinter(listeners.Release(listeners.default_result_printer()));
    listeners.Append(printer);
    int status = RUN_ALL_TESTS();
    return printer->skipped() > 0 ? 1 : status;
}
