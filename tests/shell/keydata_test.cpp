// The default request and binding files agree with the dispatcher: every
// code it acts on has a request, every request is dispatched or is an axis,
// and every request is bound to some key or control.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "input/request.h"
#include "platform/ini.h"
#include "shell/mapinput.h"
#include "tests/support/testsupport.h"

namespace {

// The debug requests are only in the cheat files.
bool DebugCode(int code) { return code >= 600 && code < 700; }

std::set<int> DispatchedCodes(bool withDebug) {
    std::set<int> codes;
    for (int code = 0; code <= PlayerRequestTemplate::kMaxCode; ++code)
        if (SelectKeyAction(code, KeyGate{}).action && (withDebug || !DebugCode(code))) codes.insert(code);
    return codes;
}

struct Files {
    const char* requests;
    const char* bindings;
    bool debug;
};

class DefaultInputFiles : public ::testing::TestWithParam<Files> {
protected:
    ~DefaultInputFiles() override { PlayerRequestTemplate::CleanupTable(); }
    static std::string DataFile(const char* name) { return vextest::SourceDir() + "/data/" + name; }

    // The loaded table, in code order.
    static std::vector<std::unique_ptr<PlayerRequestTemplate>> Templates() {
        std::vector<PlayerRequestTemplate*> raw(PlayerRequestTemplate::GetNumTableEntries());
        raw.resize(PlayerRequestTemplate::GetTable(raw.data(), static_cast<int>(raw.size())));
        return {raw.begin(), raw.end()};
    }
};

TEST_P(DefaultInputFiles, AgreeWithTheDispatcher) {
    PlayerRequestTemplate::LoadTable(DataFile(GetParam().requests).c_str());
    const std::set<int> dispatched = DispatchedCodes(GetParam().debug);

    for (int code : dispatched)
        EXPECT_NE(PlayerRequestTemplate::GetTableEntryWithCode(code), nullptr) << "no request for code " << code;
    const auto templates = Templates();
    ASSERT_FALSE(templates.empty());
    for (const auto& t : templates) {
        const bool axis = t->GetType() == PlayerRequest::Position;
        EXPECT_TRUE(axis || dispatched.count(t->GetCode())) << "request " << t->GetCode() << " reaches nothing";
    }

    // Every request, axes included, can be given by some input.
    std::set<int> bound;
    const platform::IniFile bindings = platform::IniFile::Load(DataFile(GetParam().bindings));
    for (const char* section : {"Keyboard", "Joystick1", "Mouse"})
        for (const auto& [input, request] : bindings.Entries(section))
            if (const PlayerRequestTemplate* t = PlayerRequestTemplate::GetTableEntryWithName(request.c_str()))
                bound.insert(t->GetCode());
    for (const auto& t : templates) EXPECT_TRUE(bound.count(t->GetCode())) << "request " << t->GetCode() << " unbound";
}

INSTANTIATE_TEST_SUITE_P(Data, DefaultInputFiles,
                         ::testing::Values(Files{"playreq.ini", "qxplayE.ini", false},
                                           Files{"dbgreq.ini", "dbgplay.ini", true}),
                         [](const auto& info) { return info.param.debug ? "Debug" : "Play"; });

}  // namespace
