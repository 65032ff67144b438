/*
 * Puts real windows under the hook table and sends them one private message, for which every
 * window procedure here appends a tag to a shared list, so the list shows who ran and in what
 * order. The two hooks hand a message on through CallDefaultWndProc, while the outside subclass
 * keeps its own pointer to the procedure below it. After registering and removing hooks, the tests
 * compare both the tags and the procedure installed in the window.
 */
#include "vantor/interface/HookChain.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const UINT kPing = WM_USER + 7;
// Filled for kPing alone, so the messages that Windows sends while creating or destroying a window
// leave no tags.
std::vector<std::string> calls;

LRESULT CALLBACK OwnProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == kPing)
        calls.push_back("W");
    return DefWindowProcA(w, msg, wp, lp);
}
LRESULT CALLBACK Hook1(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == kPing)
        calls.push_back("H1");
    // The hook passes its own address to tell the table where in the chain to go on: from Hook2
    // the next is Hook1, and from Hook1 it is OwnProc.
    return CallDefaultWndProc(w, Hook1, msg, wp, lp);
}
LRESULT CALLBACK Hook2(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == kPing)
        calls.push_back("H2");
    return CallDefaultWndProc(w, Hook2, msg, wp, lp);
}
// Outside reads this for each message it gets, so it must be set before the subclassed window
// receives another one.
WNDPROC outsidePrevious = nullptr;
LRESULT CALLBACK Outside(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == kPing)
        calls.push_back("X");
    return CallWindowProcA(outsidePrevious, w, msg, wp, lp);
}

WNDPROC ProcOf(HWND w) {
    return reinterpret_cast<WNDPROC>(GetWindowLongPtrA(w, GWLP_WNDPROC));
}

// A window of the calling thread handles SendMessageA as a direct call, so the whole chain has run
// and the list is complete on return.
std::vector<std::string> Ping(HWND w) {
    calls.clear();
    SendMessageA(w, kPing, 0, 0);
    return calls;
}

// Calls after the first find the class already registered; the result of RegisterClassA is ignored
// because the window is created from the class by name. The title has three characters, which the
// text length check relies on.
HWND OwnWindow() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = OwnProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "HookTestWindow";
    RegisterClassA(&wc);
    return CreateWindowExA(0, "HookTestWindow", "abc", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
}

// Removing Hook2 first must hand the window back to Hook1. Removing Hook1 first leaves Hook2
// installed, and Hook2 must then reach OwnProc directly.
TEST(WndHookTable, ChainKeepsItsOrderWhicheverHookGoesFirst) {
    struct Case {
        WNDPROC first, second;
        WNDPROC procAfterFirst;
        std::vector<std::string> callsAfterFirst;
    } cases[] = {
        {Hook2, Hook1, Hook1, {"H1", "W"}},
        {Hook1, Hook2, Hook2, {"H2", "W"}},
    };
    for (const Case &c : cases) {
        HWND w = OwnWindow();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(RegisterWndProc(w, Hook1), 1);
        EXPECT_EQ(RegisterWndProc(w, Hook2), 1);
        EXPECT_EQ(RegisterWndProc(w, Hook1), 0) << "a pair goes in once";
        EXPECT_EQ(ProcOf(w), Hook2);
        EXPECT_EQ(Ping(w), (std::vector<std::string>{"H2", "H1", "W"}));

        EXPECT_EQ(UnRegisterWndProc(w, c.first), 1);
        EXPECT_EQ(UnRegisterWndProc(w, c.first), 0);
        EXPECT_EQ(ProcOf(w), c.procAfterFirst);
        EXPECT_EQ(Ping(w), c.callsAfterFirst);
        EXPECT_EQ(UnRegisterWndProc(w, c.second), 1);
        EXPECT_EQ(ProcOf(w), OwnProc);
        EXPECT_EQ(Ping(w), std::vector<std::string>{"W"});
        DestroyWindow(w);
    }
}

TEST(WndHookTable, OutsideSubclassesAndDestroyedWindowsAreRespected) {
    HWND w = OwnWindow();
    EXPECT_EQ(UnRegisterWndProc(w, Hook1), 0);
    EXPECT_EQ(RegisterWndProc(nullptr, Hook1), 0);
    // A pair that is not registered passes on to DefWindowProc, which knows the window's text.
    calls.clear();
    EXPECT_EQ(CallDefaultWndProc(w, Hook1, WM_GETTEXTLENGTH, 0, 0), 3);
    EXPECT_TRUE(calls.empty());

    // A subclass made after a hook, outside the table, stays when the hook goes;
    // the hook goes on passing messages to the window's own procedure.
    RegisterWndProc(w, Hook1);
    outsidePrevious = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(w, GWLP_WNDPROC, LONG_PTR(Outside)));
    // Outside still calls Hook1 through its saved pointer, so the removed hook has to keep
    // forwarding: the ping below gives X, H1, W.
    EXPECT_EQ(UnRegisterWndProc(w, Hook1), 1);
    EXPECT_EQ(ProcOf(w), Outside);
    EXPECT_EQ(Ping(w), (std::vector<std::string>{"X", "H1", "W"}));
    EXPECT_EQ(RegisterWndProc(w, Hook1), 0) << "still in the window's chain";
    // The outside subclass undone: the hook is the window's procedure and registers again.
    SetWindowLongPtrA(w, GWLP_WNDPROC, LONG_PTR(outsidePrevious));
    // Registering the procedure that is already installed must not make it its own successor; the
    // ping shows H1 once and then W.
    EXPECT_EQ(RegisterWndProc(w, Hook1), 1);
    EXPECT_EQ(Ping(w), (std::vector<std::string>{"H1", "W"}));
    EXPECT_EQ(UnRegisterWndProc(w, Hook1), 1);
    EXPECT_EQ(ProcOf(w), OwnProc);
    DestroyWindow(w);

    // The rows of a destroyed window leave the table.
    HWND v = OwnWindow();
    RegisterWndProc(v, Hook1);
    RegisterWndProc(v, Hook2);
    DestroyWindow(v);
    EXPECT_EQ(UnRegisterWndProc(v, Hook1), 0);
    EXPECT_EQ(UnRegisterWndProc(v, Hook2), 0);
}

}  // namespace
