// The models the hall's class lists show. `CustomBaseItemModel` is the base every list model
// derives from (it carries nothing); `HallClassItemModel` is one class of a class type as both
// the main list and the navigation list show it, bound to the class's record.
#pragma once

#include <memory>
#include <string>

#include "logic/data/class_records.h"

namespace Hotfix::UI {

class CustomBaseItemModel {
public:
    virtual ~CustomBaseItemModel() = default;
};

class HallClassItemModel : public CustomBaseItemModel {
public:
    // Sprite name of the class icon; the text before its first "_" names the atlas holding it.
    std::string iconPath;
    // The class's number within its type, shown on the item.
    int classindex = 0;
    // Kept from the class table; not shown.
    std::string titlePath;
    // Chosen through the navigation list: shows the "Select" marker.
    bool bselect = false;
    // The current class of the type: highlight animation and sparkle.
    bool btip = false;
    // The class title, shown between "《" and "》".
    std::string tilteStr;
    // The class's record (ClassID, ResStatus, StudyStatus are read).
    std::shared_ptr<Data::ReadClassInfo> ClassData;
};

}  // namespace Hotfix::UI
