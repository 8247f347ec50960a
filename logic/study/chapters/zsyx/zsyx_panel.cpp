/*
 * Displays a question as pictures, texts or a mind map, plays its voices and passes the child's
 * choice to OnSelectAnswer. Three flags steer input: justLock blocks a second choice,
 * autovoiceplayLock marks narration in progress, and multiLock marks an answer voice started by a
 * click. Playback and click callbacks go through SelfRef and check it, because they can run after
 * the panel is gone. Scene nodes are looked up once in GetChild and may be missing, so later code
 * tests them before use. Pictures flown onto the mind map are copies that stay until SpecialClear.
 */
#include "logic/study/chapters/zsyx/zsyx_panel.h"

#include "engine/core/frame_loop.h"
#include "engine/core/log.h"
#include "engine/runtime/services.h"
#include "engine/scene/scene.h"
#include "engine/scene/template.h"
#include "engine/ui/image.h"
#include "logic/assets/dynamic_source_manager.h"
#include "logic/media/audio_manager.h"
#include "logic/media/trigger_view.h"

namespace Hotfix::UI {

namespace {

// Display states of a text answer's voice button, as taken by UpdateAnswerVoice.
constexpr int kHidden = 0, kIdle = 1, kPlayingVoice = 2;
// The order matters: 0 and 1 are the left answer, 2 and 3 the right, with the big variant at the
// odd index. T1VoiceBtns uses the same indices but is filled in child order, so the children of
// "T1" must follow this order.
constexpr const char* kT1Answers[] = {"Answer1", "Answer1_big", "Answer2", "Answer2_big"};

Manager::AudioManager* Audio() {
    return Manager::AudioManager::instance();
}

void Activate(pelumo::SceneObject* o, bool on) {
    if (o)
        o->set_active(on);
}

pelumo::SceneObject* At(pelumo::SceneObject* root, std::string_view path) {
    return root ? root->find(path) : nullptr;
}

std::shared_ptr<pelumo::Sprite> CachedSprite(const std::string& key) {
    return Manager::DynamicSourceManager::instance()->GetCacheAsset<pelumo::Sprite>(key);
}

// An empty key or a cache miss clears both the sprite and its key, so a picture from an earlier
// step does not linger.
void ShowSprite(pelumo::Image* image, const std::string& key) {
    if (!image)
        return;
    auto sprite = key.empty() ? nullptr : CachedSprite(key);
    image->set_sprite(sprite, sprite ? key : std::string());
}

// The static empty vector lets a reference be returned for an absent list. For a present list the
// reference points into the caller's object and lives no longer than that.
const std::vector<std::string>& Items(const ZsyxPanel::VoiceList& list) {
    static const std::vector<std::string> kNone;
    return list ? *list : kNone;
}

std::string First(const ZsyxPanel::VoiceList& list) {
    return list && !list->empty() ? list->front() : std::string();
}

}  // namespace

ZsyxPanel::ZsyxPanel(std::string url) : ChapterPanel(std::move(url)) {}

// SpecialClear also runs in Destroy; a second run finds the tween reset and the list empty and
// does nothing more.
ZsyxPanel::~ZsyxPanel() {
    SpecialClear();
}

// A child that is not found leaves an empty reference or view, and the rest of the class works
// around it. AnswerTf has to be resolved before the lookups beneath it.
void ZsyxPanel::GetChild() {
    ChapterPanel::GetChild();
    pelumo::SceneObject* content = GetContentPart();
    pelumo::SceneObject* root = transform();
    pelumo::SceneObject* pic = At(content, "Pic");
    Pic = pelumo::Ref<pelumo::Image>(pic ? pic->get_component<pelumo::Image>() : nullptr);
    const char* groups[] = {"T1", "T2", "T3"};
    for (int i = 0; i < 3; ++i)
        QuestionTypeTfs[i] = pelumo::Ref<pelumo::SceneObject>(At(content, groups[i]));
    if (pelumo::SceneObject* q = At(content, "Question/VoicePos"))
        questionvoiceBtn = std::make_unique<SpineVoiceBtnView>(q);
    pelumo::SceneObject* text = At(content, "Question/Content");
    contentText = pelumo::Ref<pelumo::Text>(text ? text->get_component<pelumo::Text>() : nullptr);
    AnswerTf = pelumo::Ref<pelumo::SceneObject>(At(root, "ExAnswer"));
    pelumo::SceneObject* apic = At(AnswerTf.get(), "Pic");
    answerPic = pelumo::Ref<pelumo::Image>(apic ? apic->get_component<pelumo::Image>() : nullptr);
    pelumo::SceneObject* next = At(AnswerTf.get(), "Next");
    nextBtn = pelumo::Ref<pelumo::Button>(next ? next->get_component<pelumo::Button>() : nullptr);
    pelumo::SceneObject* vbtn = At(AnswerTf.get(), "VoicePos/VoiceBtn");
    resultAnswerVoicebtn =
        pelumo::Ref<pelumo::Button>(vbtn ? vbtn->get_component<pelumo::Button>() : nullptr);
    if (pelumo::SceneObject* vpos = At(AnswerTf.get(), "VoicePos"))
        resultAnswerVoiceAni = SpineView::CreateSpineFromTF(vpos, "VoiceAni");
    DotuPicTf = pelumo::Ref<pelumo::SceneObject>(At(content, "D_Point"));
}

void ZsyxPanel::Init() {
    ChapterPanel::Init();
    for (auto& g : QuestionTypeTfs) Activate(g.get(), false);
    Activate(DotuPicTf.get(), false);
    T1VoiceBtns.clear();
    if (pelumo::SceneObject* t1 = QuestionTypeTfs[0].get()) {
        for (const auto& child : t1->children()) {
            pelumo::SceneObject* pos = child->find("VoicePos");
            // A null entry is kept for a child without "VoicePos", so that the later buttons do
            // not shift to another answer's index.
            T1VoiceBtns.push_back(pos ? std::make_unique<SpineVoiceBtnView>(pos) : nullptr);
        }
    }
    auto self = SelfRef(this);
    if (pelumo::Button* b = nextBtn.get()) {
        // Listeners are removed first so that running Init again does not make one click act
        // twice.
        b->on_click.remove_all_listeners();
        b->on_click.add_listener([self] {
            if (ZsyxPanel* p = self.get())
                p->OnClickNext();
        });
    }
    if (pelumo::Button* b = resultAnswerVoicebtn.get()) {
        b->on_click.remove_all_listeners();
        b->on_click.add_listener([self] {
            if (ZsyxPanel* p = self.get())
                p->ClickAnswerVoice();
        });
    }
    if (questionvoiceBtn) {
        questionvoiceBtn->OnClickVoice = [self] {
            if (ZsyxPanel* p = self.get())
                p->ClickQeustionVoice();
        };
    }
    if (resultAnswerVoiceAni)
        Activate(resultAnswerVoiceAni->transform(), false);
    if (pelumo::Button* b = resultAnswerVoicebtn.get())
        b->object().set_active(true);
    Activate(AnswerTf.get(), false);
}

void ZsyxPanel::Destroy() {
    SpecialClear();
    ChapterPanel::Destroy();
}

// Takes the group number as in the names "T1" to "T3", which is not the question type: type 1 uses
// group 2 and type 2 uses group 1.
pelumo::SceneObject* ZsyxPanel::Group(int typeIndex) const {
    if (typeIndex < 1 || typeIndex > 3)
        return nullptr;
    return QuestionTypeTfs[static_cast<std::size_t>(typeIndex - 1)].get();
}

// Prefers the shared tween manager and otherwise creates one of its own on first use. Null means
// there is no frame loop; DoResultFly then skips the animation but still calls its callback.
pelumo::TweenManager* ZsyxPanel::Tweens() {
    if (pelumo::TweenManager* shared = pelumo::TweenManager::current())
        return shared;
    if (!m_ownTweens) {
        pelumo::FrameLoop* loop = pelumo::Services::get().loop;
        if (!loop)
            loop = pelumo::FrameLoop::current();
        if (!loop) {
            pelumo::Log::error("ZSYX: no frame loop to run its tweens on");
            return nullptr;
        }
        m_ownTweens = std::make_unique<pelumo::TweenManager>(*loop);
    }
    return m_ownTweens.get();
}

// --- texts and pictures

void ZsyxPanel::SetQuestionStr(const std::string& text) {
    if (pelumo::Text* t = contentText.get())
        t->set_text(text);
}

void ZsyxPanel::UpdatePic(const std::string& path) {
    if (pelumo::Image* image = Pic.get()) {
        // Pic and the mind map anchor exclude each other: this shows the first and hides the
        // second, and SetDaotuPic does the opposite.
        image->object().set_active(true);
        ShowSprite(image, path);
    }
    Activate(DotuPicTf.get(), false);
}

// Turns on the one marker whose name matches and turns off the others. The string_view makes this
// a comparison of text, not of pointers.
void ZsyxPanel::Mark(pelumo::SceneObject* answer, const char* which) {
    for (const char* marker : {"normal", "right", "wrong"})
        Activate(At(answer, marker), std::string_view(marker) == which);
}

// Shared by picture questions and mind maps. The tiles are reused from question to question, so
// old listeners must go first, or one click would also report earlier choices.
void ZsyxPanel::BindPictureAnswer(pelumo::SceneObject* answer, const std::string& choice,
                                  const std::string& sprite) {
    if (!answer)
        return;
    pelumo::SceneObject* pic = answer->find("GridMask/Pic");
    if (auto* button = pic ? pic->get_component<pelumo::Button>() : nullptr) {
        auto self = SelfRef(this);
        button->on_click.remove_all_listeners();
        button->on_click.add_listener([self, choice] {
            if (ZsyxPanel* p = self.get())
                p->SelectAnswer(choice);
        });
    }
    Mark(answer, "normal");
    ShowSprite(pic ? pic->get_component<pelumo::Image>() : nullptr, sprite);
}

void ZsyxPanel::SetQuestionType(int typeIndex, const std::vector<std::string>& keys) {
    // Exactly two keys are needed, one per side; otherwise the groups are left as they were.
    if (keys.size() != 2 || typeIndex < 1 || typeIndex > 3) {
        pelumo::Log::error("问题数据错误");
        return;
    }
    // Type 1 answers with pictures ("T2"), type 2 with texts ("T1"), type 3 is the mind map.
    const int shown = typeIndex == 1 ? 2 : typeIndex == 2 ? 1 : 3;
    for (int g = 1; g <= 3; ++g) Activate(Group(g), g == shown);
    if (typeIndex == 1) {
        pelumo::SceneObject* t2 = Group(2);
        BindPictureAnswer(At(t2, "Answer1"), "A", keys[0]);
        BindPictureAnswer(At(t2, "Answer2"), "B", keys[1]);
        return;
    }
    // For a mind map just the group is switched here; its answers are bound per sub-question in
    // UpdateDaotuIndex.
    if (typeIndex != 2)
        return;
    pelumo::SceneObject* t1 = Group(1);
    auto self = SelfRef(this);
    for (int side = 0; side < 2; ++side) {
        const std::string& text = keys[static_cast<std::size_t>(side)];
        const bool big = Data::CharacterCount(text) >= kBigAnswer;
        // A long left text gives 0 * 2 + 1 = 1, "Answer1_big", and switches off "Answer1"; a short
        // right text gives 1 * 2 + 0 = 2, "Answer2", and switches off "Answer2_big".
        const int index = side * 2 + (big ? 1 : 0);
        pelumo::SceneObject* chosen = At(t1, kT1Answers[index]);
        // The active flag doubles as the record of which size is in use: ShowAnswerVoiceInfo and
        // ShowQeustionAnswer read it back later.
        Activate(chosen, true);
        Activate(At(t1, kT1Answers[side * 2 + (big ? 0 : 1)]), false);
        UpdateAnswerVoice(index, kIdle);
        if (!chosen)
            continue;
        if (auto* button = chosen->get_component<pelumo::Button>()) {
            const std::string choice = side == 0 ? "A" : "B";
            button->on_click.remove_all_listeners();
            button->on_click.add_listener([self, choice] {
                if (ZsyxPanel* p = self.get())
                    p->SelectAnswer(choice);
            });
        }
        if (pelumo::SceneObject* label = chosen->find("Text"))
            if (auto* t = label->get_component<pelumo::Text>())
                t->set_text(text);
        Activate(chosen->find("Right"), false);
        Activate(chosen->find("Wrong"), false);
    }
}

void ZsyxPanel::ShowQeustionAnswer(int typeIndex, const std::string& answer) {
    // The argument is the correct answer, not the child's choice, and anything other than "A"
    // counts as B.
    const bool aRight = answer == "A";
    if (typeIndex == 1) {
        pelumo::SceneObject* t2 = Group(2);
        Mark(At(t2, "Answer1"), aRight ? "right" : "wrong");
        Mark(At(t2, "Answer2"), aRight ? "wrong" : "right");
    } else if (typeIndex == 2) {
        pelumo::SceneObject* t1 = Group(1);
        for (int index = 0; index < 4; ++index) {
            pelumo::SceneObject* a = At(t1, kT1Answers[index]);
            // The unused size of each side is inactive and is skipped.
            if (!a || !a->active_self())
                continue;
            UpdateAnswerVoice(index, kHidden);
            // For answer "B", aRight is false: index 0 compares true with false and is marked
            // wrong, index 2 compares false with false and is marked right.
            const bool right = (index < 2) == aRight;
            Activate(a->find("Right"), right);
            Activate(a->find("Wrong"), !right);
        }
    }
}

// --- voices

SpineVoiceBtnView* ZsyxPanel::VoiceBtn(int index) const {
    if (index < 0 || index >= static_cast<int>(T1VoiceBtns.size()))
        return nullptr;
    return T1VoiceBtns[static_cast<std::size_t>(index)].get();
}

// The idle state also attaches the click handler, so a button has to pass through idle once before
// it reacts. An index without a button is ignored.
void ZsyxPanel::UpdateAnswerVoice(int index, int status) {
    SpineVoiceBtnView* btn = VoiceBtn(index);
    if (!btn)
        return;
    if (status == kHidden) {
        btn->SetActive(false);
        return;
    }
    btn->SetActive(true);
    if (status == kPlayingVoice) {
        btn->PlayVoice();
        return;
    }
    btn->StopVoice();
    auto self = SelfRef(this);
    btn->OnClickVoice = [self, index] {
        if (ZsyxPanel* p = self.get())
            p->ClickAnswerVoice(index);
    };
}

void ZsyxPanel::ShowAnswerVoiceInfo(const std::string& leftOrRight, int status) {
    // Anything other than "left" means the right side. If the normal-sized answer is not active,
    // the big one at the next index is meant.
    const int base = leftOrRight == "left" ? 0 : 2;
    pelumo::SceneObject* normal = At(Group(1), kT1Answers[base]);
    UpdateAnswerVoice(normal && normal->active_self() ? base : base + 1, status);
}

void ZsyxPanel::ResetVoices() {
    ShowAnswerVoiceInfo("left", kIdle);
    ShowAnswerVoiceInfo("right", kIdle);
}

// Plays the question, then the first answer, then the second, each started from the end callback
// of the one before. An absent list ends the chain at that point and frees the lock, while a
// present but empty list is still handed to the player.
void ZsyxPanel::TryToPlayQuestionAndAnswerSound(const VoiceList& questionlist,
                                                const VoiceList& answer1list,
                                                const VoiceList& answer2list) {
    if (autovoiceplayLock) {
        pelumo::Log::info("当前在播放");
        return;
    }
    // Opens the choices for the new question, so the child can answer before the narration is
    // over.
    justLock = false;
    autovoiceplayLock = true;
    // The lists are stored for replay by a click, and the callbacks below read these members
    // because the parameters are gone by then.
    cacheQeustionSoundArray = questionlist;
    cacheAnswer1SoundArray = answer1list;
    cacheAnswer2SoundArray = answer2list;
    if (!answer1list)
        ShowAnswerVoiceInfo("left", kHidden);
    if (!answer2list)
        ShowAnswerVoiceInfo("right", kHidden);
    if (questionvoiceBtn)
        questionvoiceBtn->PlayVoice();
    pelumo::Log::info("开始播放题目语音" + First(questionlist));
    auto self = SelfRef(this);
    Audio()->PlaySoundArray(Items(questionlist), [self] {
        ZsyxPanel* p = self.get();
        if (!p)
            return;
        pelumo::Log::info("题目语音播放结束");
        if (p->questionvoiceBtn)
            p->questionvoiceBtn->StopVoice();
        if (!p->cacheAnswer1SoundArray) {
            // Each way out of the chain must clear this flag, or later clicks on the voice buttons
            // would be ignored.
            p->autovoiceplayLock = false;
            return;
        }
        pelumo::Log::info("开始播放选择1" + First(p->cacheAnswer1SoundArray));
        p->ShowAnswerVoiceInfo("left", kPlayingVoice);
        Audio()->PlaySoundArray(Items(p->cacheAnswer1SoundArray), [self] {
            ZsyxPanel* p = self.get();
            if (!p)
                return;
            pelumo::Log::info("选择1语音播放结束");
            p->ShowAnswerVoiceInfo("left", kIdle);
            if (!p->cacheAnswer2SoundArray) {
                p->autovoiceplayLock = false;
                return;
            }
            pelumo::Log::info("开始播放选择2" + First(p->cacheAnswer2SoundArray));
            p->ShowAnswerVoiceInfo("right", kPlayingVoice);
            Audio()->PlaySoundArray(Items(p->cacheAnswer2SoundArray), [self] {
                ZsyxPanel* p = self.get();
                if (!p)
                    return;
                pelumo::Log::info("选择2语音播放结束");
                p->ShowAnswerVoiceInfo("right", kIdle);
                p->autovoiceplayLock = false;
            });
        });
    });
}

// Replays one answer's voices. Indices 0 and 1 use the first list, 2 and 3 the second, whichever
// size is shown. The click is dropped during narration or while another clicked voice plays.
void ZsyxPanel::ClickAnswerVoice(int index) {
    if (autovoiceplayLock) {
        pelumo::Log::info("自动播放中，忽略");
        return;
    }
    if (multiLock) {
        pelumo::Log::info("有其他播放，忽略");
        return;
    }
    if (index < 0 || index > 3)
        return;
    const VoiceList& list = index < 2 ? cacheAnswer1SoundArray : cacheAnswer2SoundArray;
    // Taken before playback starts and released in its end callback, which also puts the button
    // back to idle.
    multiLock = true;
    auto self = SelfRef(this);
    UpdateAnswerVoice(index, kPlayingVoice);
    Audio()->PlaySoundArray(Items(list), [self, index] {
        if (ZsyxPanel* p = self.get()) {
            p->UpdateAnswerVoice(index, kIdle);
            p->multiLock = false;
        }
    });
}

void ZsyxPanel::ClickQeustionVoice() {
    // The members are passed by reference and assigned to themselves inside, so clearing them
    // there before the assignment would lose the lists. In a mind map they hold the current
    // sub-question's voices, so a click repeats the question and then that sub-question.
    TryToPlayQuestionAndAnswerSound(cacheQeustionSoundArray, cacheAnswer1SoundArray,
                                    cacheAnswer2SoundArray);
}

void ZsyxPanel::SetAutoUnLock() {
    autovoiceplayLock = false;
    multiLock = false;
}

// Accepts one choice, then stays locked until ReleaseJustLock or the next
// TryToPlayQuestionAndAnswerSound. Sound is stopped and the step reported finished before the
// choice is judged, so that the result sound started by the handler is not cut off here.
void ZsyxPanel::SelectAnswer(const std::string& answer) {
    if (justLock) {
        pelumo::Log::warn("已经锁住了。不好选择了。。。");
        return;
    }
    justLock = true;
    Audio()->StopSoundArray(false);
    if (OnFinishCurrentStep) {
        // Called through a local object, so a handler that replaces the member while running does
        // not alter the one being executed.
        HotCallback<> finished = OnFinishCurrentStep;
        finished();
    }
    // The narration was stopped above, so the flags and the question button are reset here instead
    // of relying on the playback callbacks.
    autovoiceplayLock = false;
    multiLock = false;
    if (questionvoiceBtn)
        questionvoiceBtn->StopVoice();
    if (OnSelectAnswer) {
        HotCallback<const std::string&> select = OnSelectAnswer;
        select(answer);
    }
}

// --- the explanation

void ZsyxPanel::SetAnawerActive(bool active) {
    Activate(AnswerTf.get(), active);
}

// Stores the voices before playing, because ClickAnswerVoice without an argument reads them from
// the member, both now and when the button is clicked later.
void ZsyxPanel::UpdateAnswer(const VoiceList& voices, const std::string& picPath) {
    ShowSprite(answerPic.get(), picPath);
    cacheanswervoices = voices;
    ClickAnswerVoice();
}

// Swaps the button for a looping animation while the explanation plays. With the button inactive a
// second click cannot start it again; the end callback swaps them back.
void ZsyxPanel::ClickAnswerVoice() {
    if (resultAnswerVoiceAni) {
        Activate(resultAnswerVoiceAni->transform(), true);
        resultAnswerVoiceAni->PlaySpineAnimation("play", true);
    }
    if (pelumo::Button* b = resultAnswerVoicebtn.get())
        b->object().set_active(false);
    auto self = SelfRef(this);
    Audio()->PlaySoundArray(Items(cacheanswervoices), [self] {
        ZsyxPanel* p = self.get();
        if (!p)
            return;
        if (p->resultAnswerVoiceAni)
            Activate(p->resultAnswerVoiceAni->transform(), false);
        if (pelumo::Button* b = p->resultAnswerVoicebtn.get())
            b->object().set_active(true);
    });
}

// Silences the explanation and hides it before moving forward, so neither carries over into the
// next step.
void ZsyxPanel::OnClickNext() {
    Audio()->StopSoundArray(true);
    Audio()->StopAllPlayingSound(true);
    SetAnawerActive(false);
    OnClickForward();
}

// --- the mind map

void ZsyxPanel::SetDaotuPic(const std::string& path) {
    if (pelumo::Image* image = Pic.get())
        image->object().set_active(false);
    pelumo::SceneObject* anchor = DotuPicTf.get();
    Activate(anchor, true);
    if (pelumo::SceneObject* old = daotuPic.get())
        old->destroy_immediate();
    // Reset before the lookup, so if the template is missing DaotuNode finds no map and no node is
    // lit.
    daotuPic = pelumo::Ref<pelumo::SceneObject>();
    auto tpl = Manager::DynamicSourceManager::instance()->GetCacheAsset<pelumo::Template>(path);
    pelumo::Scene* scene = anchor ? anchor->scene() : nullptr;
    if (!tpl || !scene)
        return;
    pelumo::SceneObject* map = tpl->instantiate(*scene, anchor);
    if (!map)
        return;
    map->rect().reset_placement();
    daotuPic = pelumo::Ref<pelumo::SceneObject>(map);
    // Nodes start grey with their number. "Pic" stays hidden and serves as the landing place for
    // the flown copy.
    for (const auto& node : map->children()) {
        Activate(node->find("Gray"), true);
        Activate(node->find("Index"), true);
        Activate(node->find("Pic"), false);
        Activate(node->find("White"), false);
    }
}

// Nodes count from 1 in the child order of the map template, so node 1 is child 0. A map with too
// few children yields null.
pelumo::SceneObject* ZsyxPanel::DaotuNode(int index) const {
    pelumo::SceneObject* map = daotuPic.get();
    if (!map || index < 1 || static_cast<std::size_t>(index) > map->child_count())
        return nullptr;
    return map->child(static_cast<std::size_t>(index - 1));
}

void ZsyxPanel::SetDaotuIndex(int index) {
    if (pelumo::SceneObject* numbers = At(Group(3), "Index")) {
        const std::string name = std::to_string(index);
        // The number shown is matched by object name: for index 2 the child named "2" is on and
        // its siblings are off.
        for (const auto& child : numbers->children()) child->set_active(child->name() == name);
    }
    if (pelumo::SceneObject* node = DaotuNode(index)) {
        // Nodes lit earlier are not turned grey again, so the map shows the progress so far.
        Activate(node->find("White"), true);
        Activate(node->find("Gray"), false);
    }
}

// Shows the mind map group and rebinds its two tiles, which also returns their markers to
// "normal". It must wait until the previous flight has taken its copy from the tile, since the
// sprites change here.
void ZsyxPanel::UpdateDaotuIndex(int index, const Data::DaoTuData& data) {
    for (int g = 1; g <= 3; ++g) Activate(Group(g), g == 3);
    SetDaotuIndex(index);
    pelumo::SceneObject* t3 = Group(3);
    BindPictureAnswer(At(t3, "Answer1"), "A", data.answerA);
    BindPictureAnswer(At(t3, "Answer2"), "B", data.answerB);
}

void ZsyxPanel::ResetDaotu() {
    pelumo::SceneObject* t3 = Group(3);
    Mark(At(t3, "Answer1"), "normal");
    Mark(At(t3, "Answer2"), "normal");
}

void ZsyxPanel::ShowDaotuAnswer(const std::string& answer) {
    pelumo::SceneObject* t3 = Group(3);
    const bool aRight = answer == "A";
    Mark(At(t3, "Answer1"), aRight ? "right" : "wrong");
    Mark(At(t3, "Answer2"), aRight ? "wrong" : "right");
}

void ZsyxPanel::ShowDaotuWrongAnswer(const std::string& answer) {
    // Marks just the chosen picture; the same sub-question stays open, and ResetDaotu clears the
    // mark before the next try.
    Mark(At(Group(3), answer == "B" ? "Answer2" : "Answer1"), "wrong");
}

// Unlike TryToPlayQuestionAndAnswerSound, this starts even if the narration flag is already set.
// The callback is skipped when the panel is gone.
void ZsyxPanel::TryToPlayDaotuQustionSound(const VoiceList& qvoices, HotCallback<> callback) {
    autovoiceplayLock = true;
    cacheQeustionSoundArray = qvoices;
    if (questionvoiceBtn)
        questionvoiceBtn->PlayVoice();
    auto self = SelfRef(this);
    Audio()->PlaySoundArray(Items(qvoices), [self, callback] {
        ZsyxPanel* p = self.get();
        if (!p)
            return;
        // Freed before the callback, which may start the next narration and take the flag again;
        // the reverse order would unlock that new playback.
        p->autovoiceplayLock = false;
        if (p->questionvoiceBtn)
            p->questionvoiceBtn->StopVoice();
        if (callback)
            callback();
    });
}

void ZsyxPanel::TryToPlayDaotuSound(int index, const Data::DaoTuData& data) {
    autovoiceplayLock = true;
    // Index 2 with both voices plays "c_num2", voiceA, voiceB; an empty voice is left out.
    std::vector<std::string> voices{"c_num" + std::to_string(index)};
    if (!data.voiceA.empty())
        voices.push_back(data.voiceA);
    if (!data.voiceB.empty())
        voices.push_back(data.voiceB);
    // Stored as the first answer's list, with the second one absent, so that replaying the
    // question continues with this sub-question and stops there.
    cacheAnswer1SoundArray = voices;
    cacheAnswer2SoundArray.reset();
    auto self = SelfRef(this);
    Audio()->PlaySoundArray(voices, [self] {
        if (ZsyxPanel* p = self.get())
            p->autovoiceplayLock = false;
    });
}

// Flies a copy of the right tile's picture to the node, leaving the tile itself in place for the
// next sub-question. The caller advances the mind map from the callback, so the early exits call
// it too; otherwise the chapter would get stuck on this sub-question.
void ZsyxPanel::DoResultFly(int index, const std::string& answer, HotCallback<> callback) {
    pelumo::SceneObject* source =
        At(Group(3), answer == "B" ? "Answer2/GridMask/Pic" : "Answer1/GridMask/Pic");
    pelumo::SceneObject* content = GetContentPart();
    pelumo::SceneObject* node = DaotuNode(index);
    pelumo::SceneObject* target = node ? node->find("Pic") : nullptr;
    pelumo::TweenManager* tweens = Tweens();
    if (!source || !content || !target || !tweens) {
        pelumo::Log::error("思维导图的图片飞不过去：" + std::to_string(index));
        if (callback)
            callback();
        return;
    }
    pelumo::SceneObject* copy = pelumo::instantiate(*source, content);
    if (!copy) {
        if (callback)
            callback();
        return;
    }
    // The copy hangs under the content part and the target under the map, so start and end are
    // given in world positions.
    copy->rect().set_world_position(source->rect().world_position());
    copy->rect().set_scale({1.0f, 1.0f});
    copy->rect().set_rotation(0.0f);
    // Recorded at once so that SpecialClear can remove it, whether it is still flying or has
    // landed.
    flypics.emplace_back(copy);
    if (flyTween.active())
        flyTween.kill();
    auto self = SelfRef(this);
    flyTween = tweens->move(*copy, target->rect().world_position(), kFlySeconds);
    flyTween.set_link(*copy);
    flyTween.on_complete([self, callback] {
        // The handle is dropped before the callback, which may move to another step and run
        // SpecialClear; that then finds no tween to kill.
        if (ZsyxPanel* p = self.get())
            p->flyTween = pelumo::Tween();
        if (callback)
            callback();
    });
}

// Ends the flight before destroying the object it moves. A copy that has already gone with its
// parent gives null and is skipped.
void ZsyxPanel::SpecialClear() {
    if (flyTween.active())
        flyTween.kill();
    flyTween = pelumo::Tween();
    for (auto& pic : flypics)
        if (pelumo::SceneObject* o = pic.get())
            o->destroy_immediate();
    flypics.clear();
}

}  // namespace Hotfix::UI
