// `IEnumeratorTool`: the scene singleton on which code that is not itself a component runs its
// routines (the scene loaders run their loading and finishing routines here). Its object is kept
// across scene changes; a second copy destroys its own object when it wakes. Routines started
// here stop when the component is destroyed.
//
//   Tool::IEnumeratorTool::instance()->StartCoroutine(LoadScene(name));
#pragma once

#include <string_view>
#include <vector>

#include "engine/core/routine.h"
#include "logic/core/component_instance.h"

namespace Tool {

class IEnumeratorTool : public ComponentInstance<IEnumeratorTool> {
public:
    static constexpr std::string_view kTypeName = "IEnumeratorTool";
    std::string_view type_name() const override { return kTypeName; }

    // Registers the component type so templates and scenes can name it.
    static void Register();

    // Starts `routine` on the frame loop's routines (null handle when no loop runs).
    pelumo::RoutineHandle StartCoroutine(pelumo::Routine routine);
    void StopCoroutine(pelumo::RoutineHandle handle);
    void StopAllCoroutines();

    // The shared waits of 1 and 0.5 seconds, reused by every routine that waits.
    const pelumo::WaitSeconds& waitForOneSecond() const { return m_waitForOneSecond; }
    const pelumo::WaitSeconds& waitForHalfSecond() const { return m_waitForHalfSecond; }

protected:
    void awake() override;
    void on_destroy() override;

private:
    const pelumo::WaitSeconds& m_waitForOneSecond = pelumo::waits::one_second;
    const pelumo::WaitSeconds& m_waitForHalfSecond = pelumo::waits::half_second;
    std::vector<pelumo::RoutineHandle> routines_;
};

}  // namespace Tool
