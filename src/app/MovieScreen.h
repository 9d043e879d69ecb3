#pragma once

/// What the root view controller needs of the movie screen it opens after the logo
/// sequence. The movie screen (the menus' `MoviePlayerView`) is loaded by name from its
/// interface file, so the shell does not depend on the menus; it implements this.
class MovieScreen {
public:
    virtual ~MovieScreen() = default;
    /// Stops the music, builds the player and its skip button, and asks for playback.
    virtual void setUp() = 0;
    /// As `setUp`, for a screen made without its interface file: the movie is never opened,
    /// and the screen ends on the turns a movie that cannot be played would (loaded on the
    /// next, ended on the one after), so the game goes on to what follows the movie.
    virtual void setUpWithoutMovie() = 0;
    /// True: the movie's end opens the home screen; false: it only uncovers what is below.
    virtual void setCreateHomeViewFlag(bool flag) = 0;
};
