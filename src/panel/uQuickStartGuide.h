#pragma once

// What the quick start guide does, without its window: which page shows,
// what its two buttons say and when the tour ends.
namespace QuickStartGuide {
inline constexpr int PageCount = 7;
inline constexpr auto TextSection = "tutorial";
inline constexpr auto KeySkip = "BTN_TOURSKIP";
inline constexpr auto KeyBack = "BTN_TOURPREV";
inline constexpr auto KeyNext = "BTN_TOURNEXT";
inline constexpr auto KeyFinish = "BTN_TOURFINISH";

// The guide opens by itself at start-up while the user has not finished or
// skipped it, and only for the languages its pages were written for.
bool opensAtStartup(int popupQuickStart, int languageId);
} // namespace QuickStartGuide

// The page shown and the texts of the left and right buttons (keys of the
// "tutorial" section). The left button goes back (Skip tour on the first
// page), the right one forward (Finish on the last).
class TGuideNavigation
{
public:
    int page() const { return m_page; }
    const char *leftKey() const { return m_leftKey; }
    const char *rightKey() const { return m_rightKey; }

    // Each returns true when the press ends the tour (Finish or Skip tour).
    bool pressRight();
    bool pressLeft();

private:
    int m_page = 0;
    const char *m_leftKey = QuickStartGuide::KeySkip;
    const char *m_rightKey = QuickStartGuide::KeyNext;
};
