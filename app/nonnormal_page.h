#pragma once
// F2's second page on the analysis screens, "Not normal?": the lognormal, Weibull and
// Box-Cox fits of the sample just analysed side by side, and the model suggested.

// The page's title and text for the sample and limits of the run, nullptr when there is
// no sample or no memory for the fits. The text stays valid until the next call.
const char *nonnormal_page_text_now(const char **title_out);
