// The reading hall: the sequential-study rule, the download states a tap and a size check lead
// to, the periodic refresh, the lists with their status, highlight and progress, the navigation
// list, and the slide between the two views under the global UI lock.
#include "hall_fixture.h"

namespace hall_test {
namespace {

namespace ResStatus = Hotfix::Data::ResStatus;
namespace StudyStatus = Hotfix::Data::StudyStatus;

// The dialog texts are compared whole with what the fixture collected in messages, so a change of
// wording in the hall has to be made here too.
constexpr const char* kInOrder = "需按顺序学习，完成前面的课程才能解锁喔。";
constexpr const char* kNoContent = "暂时没有内容，敬请期待";
constexpr const char* kWait = "请等待下载完成";
constexpr const char* kFailed = "下载失败，可能因为网络异常，如果还有疑问，请联系客服";

using Hall = HallFixture;

// Class 3003 is tapped while 3002 is in each possible state. Records rebuilds the list every
// round, so the unlock in the first round does not carry over into the following ones.
TEST_F(Hall, ALockedClassOpensOnlyAfterTheClassWithThePreviousIdIsComplete) {
    struct Case {
        const char* what;
        int previous;  // StudyStatus of 3002; -1: 3002 has no record
        bool opens;
    };
    for (const Case c : {Case{"previous complete", StudyStatus::Complete, true},
                         Case{"previous started", StudyStatus::Started, false},
                         Case{"previous unlocked", StudyStatus::Unlocked, false},
                         Case{"previous locked", StudyStatus::Locked, false},
                         Case{"previous has no record", -1, false}}) {
        SCOPED_TRACE(c.what);
        messages.clear();
        // The value -1 is no study status, so the record is first made with 0 and then erased.
        // Index 1 of type 1 is 3002.
        Records({StudyStatus::Complete, std::max(c.previous, 0), StudyStatus::Locked});
        if (c.previous < 0) {
            auto& list = data.classInfoDic[1];
            list.erase(list.begin() + 1);
        }
        // With the content ready, the download states play no part and the study order alone
        // decides.
        Info(3003)->ResStatus = ResStatus::Ready;
        hall.OnSelectClassByID(3003);
        if (c.opens) {
            EXPECT_TRUE(messages.empty());
            // The tap itself unlocks the class, before the hand-over to the transition is tried.
            EXPECT_EQ(Info(3003)->StudyStatus, StudyStatus::Unlocked);
            // No curtain here: the hand-over stops at the transition, logged.
            EXPECT_TRUE(log->contains("需要预先加载转换界面")) << "the curtain was asked for";
        } else {
            EXPECT_EQ(messages, std::vector<std::string>{kInOrder});
            EXPECT_EQ(Info(3003)->StudyStatus, StudyStatus::Locked);
        }
    }
}

TEST_F(Hall, AClassWithoutContentNameSaysComingSoonOnceItsDownloadSucceeded) {
    // 3005 is already unlocked, so the order rule cannot be what stops the tap.
    Records({StudyStatus::Complete, 3, 3, 3, StudyStatus::Unlocked});
    hall.OnSelectClassType(1);
    // No size check for it: it stays waiting.
    EXPECT_EQ(Info(3005)->ResStatus, ResStatus::NotOnDevice);
    Info(3005)->ResStatus = ResStatus::Ready;  // as after a download that succeeded
    // The missing content name only matters once the state is ready. While the class is waiting, a
    // tap goes to the download instead.
    hall.OnSelectClassByID(3005);
    EXPECT_EQ(messages, std::vector<std::string>{kNoContent});
}

TEST_F(Hall, ATapByDownloadStateDownloadsWaitsOrEnters) {
    Records({StudyStatus::Unlocked, 0, 0, 0, 0});
    // A download under way must not be started a second time, so the tap only answers with the
    // wait text.
    Info(3001)->ResStatus = ResStatus::Downloading;
    hall.OnSelectClassByID(3001);
    EXPECT_EQ(messages, std::vector<std::string>{kWait});
    EXPECT_TRUE(log->contains("点击进入课程：3001"));

    // A download that cannot start fails at once: back to waiting, with the dialog.
    messages.clear();
    Info(3001)->ResStatus = ResStatus::NotOnDevice;
    // No frame runs between the tap and the checks, so the failure is reported inside this very
    // call. The state has already gone back to waiting when it returns.
    hall.OnSelectClassByID(3001);
    EXPECT_EQ(Info(3001)->ResStatus, ResStatus::NotOnDevice);
    EXPECT_EQ(messages, std::vector<std::string>{kFailed});
    // This line is logged when a download ends, whether it succeeded or not, so it is no proof of
    // success.
    EXPECT_TRUE(log->contains("下载完成，更新状态"));

    // A class without a record is ignored.
    messages.clear();
    hall.OnSelectClassByID(4242);
    hall.EnterClass(4242);
    EXPECT_TRUE(messages.empty());
}

// The size is what remains to be fetched: above 0 the class waits for a download, at 0 or below it
// is ready, even if it was marked as downloading.
TEST_F(Hall, ASizeCheckResultSetsTheDownloadStateOfTheClassItNames) {
    struct Case {
        const char* key;
        float size;
        int before;
        int after;
    };
    // The key must be a class ID as a whole. If "3001x" were read as 3001, its size of 0 would
    // turn the class ready, which is why the ignored keys start from NotOnDevice, where a wrong
    // match would show.
    for (const Case c : {Case{"3001", 2048.0f, ResStatus::Ready, ResStatus::NotOnDevice},
                         Case{"3001", 0.0f, ResStatus::NotOnDevice, ResStatus::Ready},
                         Case{"3001", -1.0f, ResStatus::NotOnDevice, ResStatus::Ready},
                         Case{"3001", 0.0f, ResStatus::Downloading, ResStatus::Ready},
                         Case{"3001x", 0.0f, ResStatus::NotOnDevice, ResStatus::NotOnDevice},
                         Case{"", 0.0f, ResStatus::NotOnDevice, ResStatus::NotOnDevice}}) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.size));
        Records({1, 0, 0, 0, 0});
        Info(3001)->ResStatus = c.before;
        hall.OnCheckClassResDownLoadingInfoEnd(c.key, c.size);
        EXPECT_EQ(Info(3001)->ResStatus, c.after);
    }
    hall.OnCheckClassResDownLoadingInfoEnd("9999", 0.0f);  // no such class: nothing
}

TEST_F(Hall, ATypeShownFirstUnlocksItsFirstClassAndATypeWithoutRecordsShowsAnEmptyList) {
    Records({0, 0, 0, 0, 0, 0});
    // There is no panel yet: choosing a type works on the records alone, and a panel opened later
    // takes up the chosen type.
    hall.OnSelectClassType(1);
    EXPECT_EQ(Info(3001)->StudyStatus, StudyStatus::Unlocked);
    EXPECT_EQ(Info(3002)->StudyStatus, StudyStatus::Locked);
    EXPECT_EQ(data.curStudyType, 1);
    EXPECT_EQ(data.curStudyIndex, 0);

    ReadHallPanel& p = OpenPanel();
    // The chosen type changes even when it has no records. The lists must be emptied then, or they
    // would go on showing the classes of type 1.
    hall.OnSelectClassType(7);
    Frames(1);
    EXPECT_EQ(p.titlescroll->ItemCount(), 0);
    EXPECT_EQ(p.littleTitleScroll->ItemCount(), 0);
    EXPECT_EQ(data.curStudyType, 7);
}

TEST_F(Hall, TheModelsCarryTheTableAndOnlyTheCurrentClassHasTheTip) {
    Records({3, 3, 2, 0, 0});
    // The second argument is the current index, counted from 0. Models come out in the order of
    // the records, so index 2 is class 3003 and only its model has btip.
    const auto models = ReadHallController::BuildModels(data.classInfoDic[1], 2);
    ASSERT_EQ(models.size(), 5u);
    EXPECT_EQ(models[0]->iconPath, "ClassIcons_1001");
    EXPECT_EQ(models[1]->tilteStr, "二");
    EXPECT_EQ(models[3]->classindex, 4);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(models[i]->btip, i == 2) << i;
        EXPECT_FALSE(models[i]->bselect);
        // Each model is tied to its record, so a later change of state reaches the list with a
        // refresh and needs no new models.
        EXPECT_EQ(models[i]->ClassData, data.classInfoDic[1][i]);
    }
}

TEST_F(Hall, SelectingATypeAgainReplacesThePeriodicRefreshWhichEndsAfterAnHour) {
    Records({1, 0, 0, 0, 0, 1});
    auto* timers = Hotfix::Manager::TimeManager::instance();
    // The count is taken relative to what the timer service already holds, as the service is
    // shared.
    const auto before = timers->CommandCount();
    hall.OnSelectClassType(1);
    const int first = hall.LoopActionID;
    hall.OnSelectClassType(2);
    EXPECT_NE(hall.LoopActionID, first);
    Frames(1);
    // Two selections leave one command more than before, not two: the first refresh was removed
    // when the second was added. Otherwise each change of type would leave another timer running.
    EXPECT_EQ(timers->CommandCount(), before + 1);
    // At 0.02 s a frame this is 180005 frames, just past the hour. LoopActionID then returns to
    // -1, the value the fixture's TearDown takes to mean that nothing is left to remove.
    Seconds(3600.1);
    EXPECT_EQ(hall.LoopActionID, -1);
    EXPECT_EQ(timers->CommandCount(), before);
}

TEST_F(Hall, TheListOpensCentredOnTheCurrentClassWhichAloneHasHighlightAndSparkle) {
    // The last class above 0 is the fourth, so index 3 is the current one.
    Records({3, 3, 3, 2, 0});
    ReadHallPanel& p = OpenPanel();
    hall.OnSelectClassType(1);
    Frames(2);
    auto* list = p.titlescroll->List();
    ASSERT_EQ(list->item_count(), 5);
    // Item 3's centre at the viewport's centre (as far as the content allows).
    EXPECT_NEAR(list->scroll_offset(),
                list->layout().scroll_for(3, 0.5, 0.5, list->viewport_length()), 0.5);
    EXPECT_GT(list->scroll_offset(), 0.0f) << "the list scrolls: five items overflow it";
    int sparkling = 0;
    // Only the items in view have holders, and ItemAt gives null for the rest, so the loop runs
    // over the holders and not over all five classes.
    for (auto* h : list->shown_holders()) {
        auto* v = ItemAt(h->item_index());
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(Shown(v->SparkTf), h->item_index() == 3) << h->item_index();
        sparkling += Shown(v->SparkTf);
        // The highlight is an animation on track 0 of the item's skeleton. The other items must be
        // playing the version without it, not simply nothing.
        const auto track = v->SpineRoot->GetSkeleton()->state()->current(0);
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(track->animation_name(),
                  h->item_index() == 3 ? "highlight" : "stop_without highlight");
    }
    EXPECT_EQ(sparkling, 1);
    ASSERT_NE(ItemAt(3), nullptr);
    // The view puts the title in book-title marks, and the number shown is the table's ClassIndex,
    // which counts from 1, while the list counts from 0.
    EXPECT_EQ(ItemAt(3)->titlePic->text(), "《四》");
    EXPECT_EQ(ItemAt(3)->indexText->text(), "4");
    EXPECT_EQ(ItemAt(3)->ClassID, 3004);
}

TEST_F(Hall, TheStatusShowsLockWaitOrDownloadingAndNothingForAReadyOpenClass) {
    struct Case {
        int res;
        int study;
        const char* shown;
    };
    Records({1, 0, 0, 0, 0});
    ReadHallPanel& p = OpenPanel();
    hall.OnSelectClassType(1);
    Frames(1);
    // The download state comes before the lock: a locked class that is not on the device shows
    // "Wait", and "Lock" appears only once its content is ready.
    for (const Case c : {Case{ResStatus::Ready, StudyStatus::Unlocked, ""},
                         Case{ResStatus::Ready, StudyStatus::Complete, ""},
                         Case{ResStatus::Ready, StudyStatus::Locked, "Lock"},
                         Case{ResStatus::NotOnDevice, StudyStatus::Unlocked, "Wait"},
                         Case{ResStatus::NotOnDevice, StudyStatus::Locked, "Wait"},
                         Case{ResStatus::Downloading, StudyStatus::Unlocked, "DownLoading"}}) {
        SCOPED_TRACE(std::to_string(c.res) + "/" + std::to_string(c.study));
        Info(3001)->ResStatus = c.res;
        Info(3001)->StudyStatus = c.study;
        // The records are changed behind the panel's back, so nothing is redrawn until this call.
        p.RefreshData();
        ASSERT_NE(ItemAt(0), nullptr);
        EXPECT_EQ(StatusShown(*ItemAt(0)), c.shown);
    }
}

TEST_F(Hall, DownloadProgressReachesOnlyTheItemBoundToThatClassAndSurvivesScrolling) {
    Records({1, 0, 0, 0, 0});
    ReadHallPanel& p = OpenPanel();
    hall.OnSelectClassType(1);
    Frames(1);
    Info(3002)->ResStatus = ResStatus::Downloading;
    p.RefreshData();
    hall.OnDownloadProgress(3002, 0.426f);
    ASSERT_NE(ItemAt(1), nullptr);
    ASSERT_NE(ItemAt(0), nullptr);
    // The percentage is cut, not rounded: 0.426 gives 42.6 and shows as 42%. The bar itself keeps
    // the exact fraction.
    EXPECT_EQ(ItemAt(1)->Pvalue->text(), "42%");
    EXPECT_FLOAT_EQ(ItemAt(1)->DownloadingProgress->fill_amount(), 0.426f);
    EXPECT_EQ(ItemAt(0)->Pvalue->text(), "0%");
    // A report above 1 fills the bar and no more.
    hall.OnDownloadProgress(3002, 1.5f);
    EXPECT_FLOAT_EQ(ItemAt(1)->DownloadingProgress->fill_amount(), 1.0f);

    // Scrolled out and back: the item shows "DownLoading" and follows the next report.
    auto* list = p.titlescroll->List();
    // Jumping to the far end takes item 1 out of view. Views are looked up again after each
    // scroll, because the one bound to an index may be a different one when it returns.
    list->scroll_to(4, 1.0f, 1.0f);
    Frames(1);
    list->scroll_to(0, 0.0f, 0.0f);
    Frames(1);
    ASSERT_NE(ItemAt(1), nullptr);
    EXPECT_EQ(StatusShown(*ItemAt(1)), "DownLoading");
    hall.OnDownloadProgress(3002, 0.7f);
    // The float 0.7 lies slightly below 0.7, so multiplying it in double precision and cutting
    // would give 69%. The text has to read 70%.
    EXPECT_EQ(ItemAt(1)->Pvalue->text(), "70%");
}

TEST_F(Hall, TheNavigationListSelectsAndScrollsByTheClassNumber) {
    Records({1, 0, 0, 0, 0});
    ReadHallPanel& p = OpenPanel();
    hall.OnSelectClassType(1);
    Frames(1);
    // The navigation list starts (and fills) when its pop-up first shows.
    EXPECT_TRUE(p.littlecachedics.empty());
    EXPECT_FALSE(Shown(p.navTf));
    // The same button opens and closes the pop-up. The list inside needs a frame after that before
    // it has any items.
    p.navBtn->on_click.invoke();
    EXPECT_TRUE(Shown(p.navTf));
    Frames(1);
    ASSERT_FALSE(p.littlecachedics.empty());
    Hotfix::UI::LitteClassItemView* first = nullptr;
    // The views are kept by their root object, not in list order, so the first class is found by
    // the number it shows.
    for (auto& [root, view] : p.littlecachedics) {
        if (view->indexText->text() == "1")
            first = view.get();
    }
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->titleText->text(), "《一》");

    std::vector<int> picked;
    const auto keep = first->OnClickIndex;
    // The real handler is set aside so that a click is only recorded and does not move the main
    // list. It is put back below.
    first->OnClickIndex = [&](int i) { picked.push_back(i); };
    first->OnTitleBtnClick();
    first->indexText->set_text("x");
    first->OnTitleBtnClick();
    // The item shows 1 but reports 0, since the receiver counts from 0. With a text that is no
    // number the click still reports 0.
    EXPECT_EQ(picked, (std::vector<int>{0, 0}));
    first->OnClickIndex = keep;

    p.OnSelectPosByNav(3);
    Frames(1);
    for (int i = 0; i < 5; ++i) {
        // The selection mark lives in the models, so it also holds for items out of view. Choosing
        // one class must clear the mark of the others.
        auto m = std::dynamic_pointer_cast<Hotfix::UI::HallClassItemModel>(p.titlescroll->Data[i]);
        EXPECT_EQ(m->bselect, i == 3) << i;
    }
    ASSERT_NE(ItemAt(3), nullptr);
    EXPECT_TRUE(Shown(ItemAt(3)->bSelectedTf));
    auto* list = p.titlescroll->List();
    // The stop differs from the one at opening: the anchors here are 0.5 and 0.0 instead of 0.5
    // and 0.5.
    EXPECT_NEAR(list->scroll_offset(),
                list->layout().scroll_for(3, 0.5, 0.0, list->viewport_length()), 0.5);

    // These are the nearest values outside 0 to 4. Both are refused with a log line that names the
    // value.
    for (int bad : {-1, 5}) {
        p.OnSelectPosByNav(bad);
        EXPECT_TRUE(log->contains("错误的SelectPosByNav" + std::to_string(bad)));
    }
    // Choosing a class left the pop-up open, so this click closes it.
    p.navBtn->on_click.invoke();
    EXPECT_FALSE(Shown(p.navTf));
}

TEST_F(Hall, TheSlideHoldsTheGlobalLockSoTapsDoNothingAndReturnLeavesFromTheTop) {
    Records({1, 0, 0, 0, 0});
    ReadHallPanel& p = OpenPanel();
    std::vector<int> types;
    int closed = 0;
    p.OnClickClass = [&](int t) {
        types.push_back(t);
        hall.OnSelectClassType(t);
    };
    p.OnClose = [&] { ++closed; };
    EXPECT_FLOAT_EQ(p.hallRoot->rect().anchored_position().y, 0.0f);

    p.classBtnDic[1]->on_click.invoke();
    // The lock is taken and the return button hidden within the click itself, before any frame, so
    // there is no gap in which a second tap could get through.
    EXPECT_TRUE(GlobalDefine::CheckGlobalUILock());
    EXPECT_FALSE(p.ReturnBtn->object().active_self());
    // Halfway through a slide of about two seconds, the root lies strictly between the two views.
    Seconds(1.0);
    // Mid-way: a class tap and a class-type tap are ignored.
    ASSERT_NE(ItemAt(0), nullptr);
    ItemAt(0)->titleBtn->on_click.invoke();
    EXPECT_TRUE(log->contains("全局锁住了"));
    // The tap is stopped before the selection event goes out, so the fixture's listener hears
    // nothing.
    EXPECT_TRUE(selected.empty());
    p.classBtnDic[2]->on_click.invoke();
    EXPECT_TRUE(log->contains("全局UI锁"));
    EXPECT_EQ(types, std::vector<int>{1});
    const float half = p.hallRoot->rect().anchored_position().y;
    EXPECT_GT(half, 0.0f);
    EXPECT_LT(half, ReadHallPanel::kListViewY);

    // Together with the first second this makes 2.04 s, two frames more than two seconds, so the
    // end of the slide has surely been handled: position exact, lock free, button back.
    Seconds(1.04);
    EXPECT_FLOAT_EQ(p.hallRoot->rect().anchored_position().y, ReadHallPanel::kListViewY);
    EXPECT_FALSE(GlobalDefine::CheckGlobalUILock());
    EXPECT_TRUE(p.ReturnBtn->object().active_self());
    // The same tap that was ignored before now goes through, which shows that the lock alone held
    // it back.
    ItemAt(0)->titleBtn->on_click.invoke();
    EXPECT_EQ(selected, std::vector<int>{3001});
    EXPECT_TRUE(log->contains("点击了index:1"));

    p.ReturnBtn->on_click.invoke();  // list view: slide down, stay
    Seconds(2.04);
    EXPECT_FLOAT_EQ(p.hallRoot->rect().anchored_position().y, 0.0f);
    EXPECT_EQ(closed, 0);
    p.ReturnBtn->on_click.invoke();  // top view: leave
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(log->contains("退出阅读大厅"));
}

TEST_F(Hall, ReturningFromAClassOpensStraightOnTheListAndAPanelGoneMidSlideFreesTheLock) {
    Records({1, 0, 0, 0, 0});
    // A chosen type that is set before the panel loads is what marks a return from a class. The
    // fixture otherwise starts with -1, for which the hall opens on the top view.
    data.curStudyType = 1;
    ReadHallPanel& p = OpenPanel();
    EXPECT_EQ(p.returnFlag, 1);
    // The position is already final after the first frame and no lock was taken: there is no slide
    // in this case.
    EXPECT_FLOAT_EQ(p.hallRoot->rect().anchored_position().y, ReadHallPanel::kListViewY);
    EXPECT_FALSE(GlobalDefine::CheckGlobalUILock());
    EXPECT_EQ(p.titlescroll->ItemCount(), 5);

    p.ClickReturnBtn();
    EXPECT_TRUE(GlobalDefine::CheckGlobalUILock());
    // The slide would have freed the lock at its end, but it dies with the panel, so Destroy must
    // do it or the whole UI would stay blocked. The fixture calls Destroy once more in TearDown,
    // so it has to bear a second call.
    p.Destroy();
    EXPECT_FALSE(GlobalDefine::CheckGlobalUILock());
}

TEST_F(Hall, TheDuckAndTheDragonflyCrossFromTheRightWithoutEnd) {
    ReadHallPanel& p = OpenPanel();
    ASSERT_NE(p.duck, nullptr);
    ASSERT_NE(p.dragonfly, nullptr);
    ASSERT_EQ(p.aniseqs.size(), 2u);
    pelumo::SceneObject* duck = p.duck->transform();
    EXPECT_FLOAT_EQ(duck->rect().anchored_position().x, 800.0f);
    // After a wait of 3 s the duck needs 50 s from 800 to -800, so 25 s into the crossing it is at
    // 0. The frame already run in OpenPanel shifts it by 0.64, within the tolerance of 1.
    Seconds(3.0 + 25.0);
    EXPECT_NEAR(duck->rect().anchored_position().x, 0.0f, 1.0f);
    Seconds(25.0 + 10.0);  // the next crossing started again from the right
    // 63 s in all: the first crossing ended at 53 s and the next has run for 10 s, so x is 800 -
    // 320 = 480. The wait of 3 s is not repeated between crossings.
    EXPECT_NEAR(duck->rect().anchored_position().x, 800.0f - 1600.0f * 10.0 / 50.0, 1.0f);
    p.Destroy();
    // The endless sequences move objects of the panel, so they must stop with it and not go on
    // with objects that are gone.
    for (const auto& s : p.aniseqs) EXPECT_FALSE(s.active());
}

// The list's viewport holds three whole cards: a type of three classes shows all of them, none
// cut at the viewport's edge (the clipping mask cuts whatever reaches past it).
TEST_F(Hall, TheListViewShowsThreeWholeCardsWithinItsViewport) {
    Records({3, 3, 3, 2, 0});
    ReadHallPanel& p = OpenPanel();
    hall.OnSelectClassType(1);
    Frames(2);
    auto* list = p.titlescroll->List();
    // The list opened on index 3, the current class, so it is moved back to the start to bring the
    // first three cards into view.
    list->scroll_to(0);
    Frames(2);
    const pelumo::Rect view = list->object().rect().world_bounds();
    for (int i = 0; i < 3; ++i) {
        auto* holder = list->holder_for(i);
        ASSERT_NE(holder, nullptr) << i;
        // The card is measured by its inner root, the part that is drawn, and not by the holder
        // around it. Half a unit is allowed for rounding.
        pelumo::SceneObject* card = holder->root()->find("AniRoot");
        ASSERT_NE(card, nullptr);
        const pelumo::Rect r = card->rect().world_bounds();
        EXPECT_GE(r.x, view.x - 0.5f) << "card " << i;
        EXPECT_LE(r.x + r.width, view.x + view.width + 0.5f)
            << "card " << i << " is cut at the right edge";
    }
    // The viewport itself lies on the screen.
    const pelumo::Rect screen = scene.find("UI/DefaultCanvas")->rect().world_bounds();
    // Without this, three whole cards in the viewport would prove little, as the viewport could
    // itself reach past the screen's edge.
    EXPECT_GE(view.x, screen.x);
    EXPECT_LE(view.x + view.width, screen.x + screen.width);
}

}  // namespace
}  // namespace hall_test
