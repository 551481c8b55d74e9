// Cut-scenes: a base name with numbered parts, each an AVI video played by the main form's
// media player or, without one, a slide (a JPEG picture for the display width and a wave)
// shown until a key or a mouse button is pressed. When the last part ends, the action of
// the cut-scene's purpose (MoviePurpose) follows: the menu after the intro, a battle's
// start, a battle's result...
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class MoviePlayerDef {
public:
    bool Playing = false;   // an AVI is playing
    std::string BaseName;   // of the cut-scene
    int32_t PartNumber = 0; // 0 for the first part

    // Shows part Number of cut-scene Name for Purpose. A video returns at once and plays
    // from the message loop; a slide returns when the user has reacted. A part that
    // cannot be shown ends at once.
    void PlayMovie(const std::string& Name, int32_t Number, uint8_t Purpose);
    // Ends the video, restores the menu display (both surfaces black) and enables the timer.
    void StopMovie();
    bool HasNextPart() const;
    void PlayNextPart();

    // The end of a part: the media player's notify event, the end of a slide, a part that
    // cannot be shown. With no cut-scene running (MoviePurpose 0) nothing happens; else the
    // video is stopped, the next part follows if there is one, and after the last part the
    // sound is loaded again where it was released for a video and PurposeAction runs with
    // MoviePurpose.
    void MediaPlayerNotify();
    // The form's action for each purpose (1 the menu after the intro, 2 and 4 network
    // battle starts, 3 a battle's start, 5 a battle's result, 6 the next battle's loading).
    std::function<void(uint8_t Purpose)> PurposeAction;

    // A key or a mouse button while a cut-scene shows: a playing video is stopped (errors
    // ignored), which ends its part; the next part follows from the media player's event.
    void UserInterrupt();

    // File rules of part Number of cut-scene Name.
    static std::string PartName(const std::string& Name, int32_t Number);
    // "-640", "-800" or "-1024" by the display width; "-640" for any other width.
    static std::string ResolutionSuffix(int Width);
    static std::string VideoFile(const std::string& Part);
    static std::string SlidePictureFile(const std::string& Part, int DisplayWidth);
    static std::string SlideSoundFile(const std::string& Part);

private:
    bool VideoExists(const std::string& Part) const;
    bool SlideExists(const std::string& Part) const;
    void SetMovieDisplay(int Width, int Height);
    void ClearBothSurfaces();
    void PlayVideo(const std::string& Part);
    void ShowSlide(const std::string& Part);
    void WaitForUser();
    void ReloadReleasedSound();
    int DisplayWidth() const;
};

extern MoviePlayerDef MoviePlayer;
