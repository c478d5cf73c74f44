// Messages that reach a window's procedure, recorded by subclassing it the desktop way: each message
// with its parameters and what the procedure answered. A test reads them back by kind, counts them, or
// compares their order with a table, as Wine's own message tests do.
#pragma once

#include <nembra/nembra.h>

#include "nembra/platform/win.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

using namespace nembra; // the desktop's names: nembra's own on Linux, the system's on Windows

struct SeenMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result;
};

class MessageLog {
public:
    // Starts recording what reaches `window`'s procedure, from an empty log. A window already recorded
    // is not subclassed again (the recorder must not become its own original). One window at a time.
    static void Record(HWND window) {
        Clear();
        if (original_)
            return;
        original_ = reinterpret_cast<WNDPROC>(
            win::SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LRESULT>(&Procedure)));
    }
    static void Clear() { seen_.clear(); }

    static const std::vector<SeenMessage>& All() { return seen_; }
    // The messages of one kind, and of one wParam when given, in the order they came.
    static std::vector<SeenMessage> Of(UINT message, std::optional<WPARAM> wParam = std::nullopt) {
        std::vector<SeenMessage> out;
        std::copy_if(seen_.begin(), seen_.end(), std::back_inserter(out),
                     [&](const SeenMessage& s) { return s.message == message && (!wParam || s.wParam == *wParam); });
        return out;
    }
    static int Count(UINT message, std::optional<WPARAM> wParam = std::nullopt) {
        return static_cast<int>(Of(message, wParam).size());
    }
    // What the procedure answered the first such message; nothing if none came.
    static std::optional<LRESULT> Answer(UINT message, WPARAM wParam) {
        const auto found = Of(message, wParam);
        return found.empty() ? std::nullopt : std::optional<LRESULT>(found.front().result);
    }
    static std::vector<UINT> Kinds() {
        std::vector<UINT> kinds;
        for (const SeenMessage& s : seen_)
            kinds.push_back(s.message);
        return kinds;
    }
    // Whether the messages came exactly in the order of `expected`; on failure both lists are shown.
    static testing::AssertionResult SequenceIs(const std::vector<UINT>& expected) {
        const std::vector<UINT> kinds = Kinds();
        if (kinds == expected)
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "expected " << Listing(expected) << "\n     seen " << Listing(kinds);
    }

private:
    static LRESULT Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        // Noted before the call, so that messages the procedure sends itself come after it in the log,
        // with the answer filled in when it returns.
        seen_.push_back({message, wParam, lParam, 0});
        const std::size_t at = seen_.size() - 1;
        const LRESULT result = win::CallWindowProcA(original_, hwnd, message, wParam, lParam);
        if (at < seen_.size()) // the log may have been cleared inside the call
            seen_[at].result = result;
        return result;
    }
    static std::string Listing(const std::vector<UINT>& kinds) {
        std::string text = "{";
        for (UINT kind : kinds) {
            char hex[16];
            std::snprintf(hex, sizeof hex, " 0x%04X", static_cast<unsigned>(kind));
            text += hex;
        }
        return text + " }";
    }

    static inline std::vector<SeenMessage> seen_;
    static inline WNDPROC original_ = nullptr;
};

} // namespace testsupport
