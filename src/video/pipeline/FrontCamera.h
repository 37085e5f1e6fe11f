#pragma once

#include "video/pipeline/VideoSource.h"

#include <string>

/// The mirrored preview of a camera, which is sent nowhere.
class FrontCamera : public VideoSource {
    Q_OBJECT

public:
    FrontCamera(const std::string& device, QSize outputSize);
    ~FrontCamera() override;

    using VideoSource::changeOutput;
    void changeOutput(int width, int height) { emit ChangeOutput(0, 0, width, height); }
};
