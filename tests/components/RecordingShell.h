#pragma once

#include "ShellAPI.h"

#include <vector>

// Takes the real shell's place for the life of a test: records every call
// with a copy of its record and answers with a chosen result per command.
class TRecordingShell : public TNotifyShell {
public:
    struct Call {
        DWORD Message;
        NOTIFYICONDATA Data;
    };

    TRecordingShell() : FPrevious(SetNotifyShell(this)) {}
    ~TRecordingShell() override { SetNotifyShell(FPrevious); }
    TRecordingShell(const TRecordingShell &) = delete;
    TRecordingShell &operator=(const TRecordingShell &) = delete;

    BOOL NotifyIcon(DWORD message, const NOTIFYICONDATA &data) override {
        Calls.push_back({message, data});
        return message < 3 ? Answers[message] : 0;
    }

    void SetIconMenu(HWND hWnd, UINT uID, QMenu *menu) override {
        Menus.push_back({hWnd, uID, menu});
    }

    struct MenuCall {
        HWND Window;
        UINT ID;
        QMenu *Menu;
    };
    std::vector<Call> Calls;
    std::vector<MenuCall> Menus;
    BOOL Answers[3] = {1, 1, 1}; // NIM_ADD, NIM_MODIFY, NIM_DELETE

private:
    TNotifyShell *FPrevious;
};
