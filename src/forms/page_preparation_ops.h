#pragma once


#include <QtGlobal>

class ShellWindow;
enum class PageGroup : int;

// The page preparation on page entry: the page forms reload their texts or
// selections and the access-level gates are set. The main window shows a
// group's forms itself unless the preparation has done so in its own order.
class PagePreparationOps {
public:
    virtual ~PagePreparationOps() = default;
    // Entry into one form group of page `id`; true when the preparation has
    // shown the group's forms itself.
    virtual bool EnterPageGroup(PageGroup group, qint32 id, ShellWindow& window)
    {
        (void)group;
        (void)id;
        (void)window;
        return false;
    }
};
