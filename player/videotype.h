// Which of the order's two video lists a player window plays; the number travels to
// the remark window and is sent to the web service as "type".
#pragma once

enum class VideoType : int {
    Trial = 1,  // the trial videos (试拍视频)
    Final = 2,  // the retouched final videos (精修视频)
};
