/*
 * Derives the switch's text and target from the shown page and the page count.
 */
#include "panel/uPanelPages.h"

#include <algorithm>

void TPanelPages::setPageCount(int count)
{
    m_count = std::max(1, count);
    // Shrinking from 3 pages to 2 moves a shown page 3 to 2.
    m_shown = std::clamp(m_shown, 1, m_count);
}

void TPanelPages::show(int page)
{
    m_shown = std::clamp(page, 1, m_count);
}

QString TPanelPages::switchText() const
{
    return QString::fromUtf8(m_shown == m_count && m_count > 1 ? BackText : ForwardText);
}

int TPanelPages::pageAfterSwitch() const
{
    if (!hasSwitch())
        return m_shown;
    return m_shown == m_count ? 1 : m_shown + 1;
}
