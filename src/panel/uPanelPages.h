#pragma once

#include <QString>

// Which page of group icons the Control Panel shows and where its page
// switch leads. The switch reads "»" and moves on one page; on the last page
// it reads "«" and goes back to the first, so with any number of pages every
// page can be reached (with two pages this is simply back and forth).
class TPanelPages
{
public:
    static constexpr auto ForwardText = "\u00BB";
    static constexpr auto BackText = "\u00AB";

    // At least one page.
    void setPageCount(int count);
    int pageCount() const { return m_count; }

    // Shows page (clamped to 1...pageCount).
    void show(int page);
    int shownPage() const { return m_shown; }

    // The switch exists only when there is more than one page.
    bool hasSwitch() const { return m_count > 1; }
    QString switchText() const;
    // The page a click on the switch shows (the shown page when there is
    // no switch).
    int pageAfterSwitch() const;

private:
    int m_count = 1;
    int m_shown = 1;
};
