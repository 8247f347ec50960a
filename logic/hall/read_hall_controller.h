// `ReadHallController`: runs the reading hall. It loads the hall's art (label "ReadHall"), plays
// its music, fetches the child's records, shows `ReadHallPanel` and fills its lists for the
// selected class type, keeps each class's download state (`ResStatus`) up to date, downloads a
// class's content on a tap, applies the sequential-study rule (a locked class opens only when
// the class with the previous ID is complete) and hands over to the class study. One instance,
// from the controller registry; Clear closes the hall and frees what it holds.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "logic/core/controller.h"
#include "logic/hall/read_hall_panel.h"

namespace Hotfix::Manager {

class ReadHallController : public BaseController {
public:
    static constexpr const char* kLabel = "ReadHall";
    static constexpr const char* kMusic = "bgm1";
    static constexpr int kRecordsType = 123;
    static constexpr double kRefreshInterval = 20.0;
    static constexpr double kRefreshTotal = 3600.0;

    void Start();
    void Clear() override;
    void OnGetUserData(bool sucess);
    void OnHallLoaded(UI::ReadHallPanel* panel);
    void OnSelectClassType(int classType);
    void OnSetSetting();
    void OnService();
    void OnClose();
    void OnCheckClassResDownLoadingInfoEnd(const std::string& key, float size);
    void OnRefreshClass();
    void OnSelectClassByID(int classID);
    void OnDownloadProgress(int classID, float percent);
    void EnterClass(int classID);

    // The models of one class type's records, in list order; `current` gets the tip.
    static UI::ReadHallPanel::ModelList BuildModels(
        const std::vector<std::shared_ptr<Data::ReadClassInfo>>& records, int current);

    // The hall panel while it exists; reads null once the panel is gone.
    Tool::AliveRef<UI::ReadHallPanel> MainPanel;
    std::vector<std::string> cacheAssetKeyList;
    int LoopActionID = -1;

    // The one-button message with an empty title (the message dialog unless replaced).
    std::function<void(const std::string&)> ShowMessage;

private:
    void Message(const std::string& text);
    void OnDownloadDone(int classID, bool ok);
    bool m_listening = false;
};

}  // namespace Hotfix::Manager
