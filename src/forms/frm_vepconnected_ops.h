#pragma once

// What the core calls on the connection box.
class FRM_VEPConnectedOps {
public:
    virtual ~FRM_VEPConnectedOps() = default;
    // Shows state picture n of IMG_BUFFER in IMG: 0..4 connecting frames,
    // 5 offline, 6 every other state.
    virtual void ShowStatePicture(int picture) { (void)picture; }
};
