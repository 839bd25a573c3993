/*
 * Decides when the tour opens and steps through its pages, changing a button key only where a move
 * enters or leaves the first or last page.
 */
#include "panel/uQuickStartGuide.h"

#include <algorithm>
#include <array>

namespace QuickStartGuide {
bool opensAtStartup(int popupQuickStart, int languageId)
{
    static constexpr std::array<int, 10> Languages { 1, 2, 4, 5, 9, 10, 11, 12, 15, 18 };
    return popupQuickStart == 1
            && std::find(Languages.begin(), Languages.end(), languageId) != Languages.end();
}
} // namespace QuickStartGuide

bool TGuideNavigation::pressRight()
{
    const int last = QuickStartGuide::PageCount - 1;
    if (m_page == last)
        return true;
    if (m_page == 0)
        m_leftKey = QuickStartGuide::KeyBack;
    // Tested before the page number moves: with 7 pages, going from page 5 to page 6 turns Next
    // into Finish.
    if (m_page == last - 1)
        m_rightKey = QuickStartGuide::KeyFinish;
    ++m_page;
    return false;
}

bool TGuideNavigation::pressLeft()
{
    const int last = QuickStartGuide::PageCount - 1;
    if (m_page == 0)
        return true;
    if (m_page == 1)
        m_leftKey = QuickStartGuide::KeySkip;
    if (m_page == last)
        m_rightKey = QuickStartGuide::KeyNext;
    --m_page;
    return false;
}
