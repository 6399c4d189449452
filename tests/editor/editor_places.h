// Where each parameter's control lies in the editor's window, from the
// layout, and where the tabs are; for tests that look at the window from
// outside (the headless surface, an X11 window).
#pragma once

#include <gtest/gtest.h>

#include <iterator>

#include "editor/editor_layout.h"

namespace edtest {

using editor::ControlRow;

// The layout row of parameter index, with the origin of its container in the
// window and the container's number (0, 1 panels; 2, 3, 4 pages).
struct Placed {
    ControlRow row;
    CPoint origin;
    int container;
};

inline Placed placeOf(int index) {
    auto find = [&](const ControlRow* rows, int n, int offset, CPoint origin, int container, Placed& out) {
        for (int i = 0; i < n; ++i)
            if (rows[i].index + offset == index) {
                out = {rows[i], origin, container};
                out.row.index = index;
                return true;
            }
        return false;
    };
    Placed p{};
    const CPoint page{0, editor::kPageTop};
    if (find(editor::kManualPanelRows, std::size(editor::kManualPanelRows), 0, {0, 0}, 0, p) ||
        find(editor::kGlobalPanelRows, std::size(editor::kGlobalPanelRows), 0, {0, 0}, 1, p) ||
        find(editor::kManualPageRows, std::size(editor::kManualPageRows), 0, page, 2, p) ||
        find(editor::kManualPageRows, std::size(editor::kManualPageRows), editor::kLowerIndexOffset, page, 3,
             p) ||
        find(editor::kPedalPageRows, std::size(editor::kPedalPageRows), 0, page, 4, p))
        return p;
    ADD_FAILURE() << "no control for index " << index;
    return p;
}

// Window points of the tabs.
constexpr CPoint kUpperTab{40, 182}, kLowerTab{96, 182}, kPedalTab{152, 182};
constexpr CPoint kManualTab{525, 167}, kGlobalTab{580, 167};

}  // namespace edtest
