import type { Language } from '../bs';
import { numberText, textsOf, type TextTable } from '../texts';
import { PLATFORM_TEXTS, type Platform, type PlatformTexts } from './platformTexts';
import type { SettingsRecord } from './record';
import { SETTINGS_STATUS, type SettingsTab } from './settingsChoices';

interface ChoiceText {
  label: string;
  hint: string;
}
interface ToggleText {
  label: string;
  hint: string;
}

/** Every text the settings window shows, tooltips and messages included. */
export interface SettingsTexts {
  loading: string;
  title: string;
  tabsLabel: string;
  tabs: Readonly<Record<SettingsTab, string>>;
  resetAppearance: string;
  close: string;
  behaviour: string;
  runOnStartup: string;
  hourlyChime: ToggleText;
  dailyReminder: string;
  reminderTime: string;
  keepWidget: string;
  placements: Readonly<Record<SettingsRecord['placement'], ChoiceText>>;
  testVoice: string;
  testBell: string;
  testChime: string;
  layout: string;
  widgetLayout: string;
  layouts: Readonly<Record<SettingsRecord['layout'], ChoiceText>>;
  timeFormat: string;
  timeFormats: Readonly<Record<SettingsRecord['timeFormat'], ChoiceText>>;
  display: string;
  showWeekday: ToggleText;
  nepaliDisplay: ToggleText;
  nepalTime: ToggleText;
  showAd: ToggleText;
  showTithi: ToggleText;
  showFestivals: ToggleText;
  appearance: string;
  backgroundColour: string;
  textColour: string;
  colourCode: (colour: string) => string;
  colourCodeHint: string;
  backgroundOpacity: string;
  opacityHint: string;
  status: {
    voiceSpeaking: string;
    voiceSpoke: string;
    voiceMissing: string;
    bellRang: string;
    bellMissing: string;
    appearanceReset: string;
    writeFailed: string;
  };
  chiming: (strikes: number) => string;
  /** What "Test voice" says when the utterance failed, with the engine's reason. */
  voiceFailed: (error: string) => string;
  platform: Readonly<Record<Platform, PlatformTexts>>;
  // The About tab.
  aboutLead: string;
  application: string;
  name: string;
  version: string;
  licence: string;
  licenceText: string;
  yourData: string;
  dataHint: string;
  dataFolder: string;
  openDataFolder: string;
  openFolderFailed: string;
  thirdParty: string;
  thirdPartyHint: string;
  shippedWithPages: string;
  shippedWithHost: string;
}

const en: SettingsTexts = {
  loading: 'Loading settings…',
  title: 'Velmorane Settings',
  tabsLabel: 'Settings sections',
  tabs: { settings: 'Settings', about: 'About' },
  resetAppearance: 'Reset appearance',
  close: 'Close',
  behaviour: 'Behaviour',
  runOnStartup: 'Run on startup',
  hourlyChime: {
    label: 'Hourly chime',
    hint: 'On the hour, ring the bell once per hour (3pm = 3 rings) then announce the time',
  },
  dailyReminder: 'Daily reminder',
  reminderTime: 'Reminder time',
  keepWidget: 'Keep the widget',
  placements: {
    above: { label: 'Above other windows', hint: 'Always in view' },
    normal: { label: 'Like a normal window', hint: 'Others can cover it' },
    desktop: { label: 'On the desktop', hint: 'Behind other windows' },
  },
  testVoice: 'Test voice',
  testBell: 'Test bell',
  testChime: 'Test hourly chime',
  layout: 'Layout',
  widgetLayout: 'Widget layout',
  layouts: {
    default: { label: 'Default', hint: 'Date above a large clock' },
    horizontal: { label: 'Horizontal', hint: 'Date and time on one line' },
  },
  timeFormat: 'Time format',
  timeFormats: {
    '12': { label: '12-hour', hint: '02:15 PM' },
    '24': { label: '24-hour', hint: '14:15' },
  },
  display: 'Display',
  showWeekday: {
    label: 'Show the day before the date',
    hint: 'e.g. “Sun, Shrawan 28, 2083”. The short form is used so the date still fits; the full name is in the slide-up calendar.',
  },
  nepaliDisplay: {
    label: 'Nepali display',
    hint: 'Show the widget’s date, clock and calendar, this window and the tasks window in Nepali — all text and numerals.',
  },
  nepalTime: {
    label: 'Nepal time',
    hint: 'Show the date and time in Nepal, wherever this computer is. The calendar’s today and the hourly chime follow it; tasks keep this computer’s days.',
  },
  showAd: {
    label: 'Show AD dates in the calendar',
    hint: 'Each day of the slide-up calendar also shows its AD day in a corner, with the month’s short name where an AD month begins.',
  },
  showTithi: {
    label: 'Show tithis in the calendar',
    hint: 'Each day of the slide-up calendar carries its tithi at sunrise, as printed patros do, with Purnima and Amavasya as moons. Hover a day for its lunar month and tithi.',
  },
  showFestivals: {
    label: 'Show festivals and holidays',
    hint: 'Saturdays and public holidays are red in the calendar, and each festival is named on its day, reckoned by the patro’s rules. The Government of Nepal publishes the official list of holidays each year.',
  },
  appearance: 'Appearance',
  backgroundColour: 'Background colour',
  textColour: 'Text colour',
  colourCode: (colour) => `${colour} code`,
  colourCodeHint: 'As #rrggbb',
  backgroundOpacity: 'Background opacity',
  opacityHint: 'The widget becomes fully opaque while the mouse is over it.',
  // The English texts are the window's own, as it has always shown them.
  status: SETTINGS_STATUS,
  chiming: (strikes) => `Chiming ${strikes} ${strikes === 1 ? 'time' : 'times'}, then announcing.`,
  voiceFailed: (error) => `The voice could not speak (${error}).`,
  platform: PLATFORM_TEXTS,
  aboutLead:
    'Velmorane is a small always-on-top desk widget for the Nepali calendar. It shows today’s Bikram Sambat date beside the clock, opens a full BS month view when the date is clicked, counts the hour out on a bell, and keeps a task list whose deadlines tint the bell — so a missed one is visible without opening anything.',
  application: 'Application',
  name: 'Name',
  version: 'Version',
  licence: 'Licence',
  licenceText: 'MIT License — free to use, copy, change and share, with the copyright notice kept.',
  yourData: 'Your data',
  dataHint: 'Settings and tasks are two JSON files in this folder; copy it to keep a backup.',
  dataFolder: 'Folder',
  openDataFolder: 'Open the data folder',
  openFolderFailed: 'Could not open the data folder.',
  thirdParty: 'Third-party notices',
  thirdPartyHint: 'Velmorane ships these works by others, each under its own licence:',
  shippedWithPages: 'In the windows',
  shippedWithHost: 'Used by the program on this system',
};

const n = (count: number) => numberText(count, 'np');
const offlineNp = (voice: string, folder: string) =>
  'यो पूर्ण रूपमा अफलाइन चल्छ। वि.सं. मिति एपभित्रै राखिएका रूपान्तरण तालिकाबाट आउँछन्, घण्टी बज्दा नै बनाइन्छ, '
  + `र समय ${voice}ले बोल्छ। कुनै खाता, सञ्जाल अनुरोध वा टेलिमेट्री छैन: `
  + `तपाईंका सेटिङ र कार्यहरू ${folder}मा दुई सादा JSON फाइलमा रहन्छन्।`;

const np: SettingsTexts = {
  loading: 'सेटिङ खुल्दै…',
  title: 'Velmorane सेटिङ',
  tabsLabel: 'सेटिङका खण्डहरू',
  tabs: { settings: 'सेटिङ', about: 'बारेमा' },
  resetAppearance: 'रूप पहिलेकै बनाउनुहोस्',
  close: 'बन्द गर्नुहोस्',
  behaviour: 'व्यवहार',
  runOnStartup: 'सुरुमै चलाउनुहोस्',
  hourlyChime: {
    label: 'हरेक घण्टाको घण्टी',
    hint: 'हरेक घण्टा पुग्दा जति बज्यो त्यति पटक घण्टी बजाएर (दिउँसो ३ बजे = ३ पटक) समय सुनाउनुहोस्',
  },
  dailyReminder: 'दैनिक सम्झना',
  reminderTime: 'सम्झनाको समय',
  keepWidget: 'विजेट राख्ने ठाउँ',
  placements: {
    above: { label: 'अरू विन्डोभन्दा माथि', hint: 'सधैं देखिने' },
    normal: { label: 'साधारण विन्डोजस्तै', hint: 'अरूले छोप्न सक्छन्' },
    desktop: { label: 'डेस्कटपमा', hint: 'अरू विन्डोको पछाडि' },
  },
  testVoice: 'आवाज जाँच्नुहोस्',
  testBell: 'घण्टी जाँच्नुहोस्',
  testChime: 'घण्टाको घण्टी जाँच्नुहोस्',
  layout: 'बनोट',
  widgetLayout: 'विजेटको बनोट',
  layouts: {
    default: { label: 'पूर्वनिर्धारित', hint: 'ठूलो घडीमाथि मिति' },
    horizontal: { label: 'तेर्सो', hint: 'मिति र समय एउटै हरफमा' },
  },
  timeFormat: 'समयको ढाँचा',
  timeFormats: {
    '12': { label: '१२ घण्टे', hint: '०२:१५ अपराह्न' },
    '24': { label: '२४ घण्टे', hint: '१४:१५' },
  },
  display: 'देखावट',
  showWeekday: {
    label: 'मितिअघि बार देखाउनुहोस्',
    hint: 'जस्तै “आइत, श्रावण २८, २०८३”। मिति अटाओस् भनेर छोटो रूप प्रयोग हुन्छ; पूरा नाम तलबाट खुल्ने पात्रोमा छ।',
  },
  nepaliDisplay: {
    label: 'नेपाली देखावट',
    hint: 'विजेटको मिति, घडी र पात्रो, यो विन्डो र कार्यहरूको विन्डो नेपालीमा देखाउनुहोस् — सबै अक्षर र अङ्क।',
  },
  nepalTime: {
    label: 'नेपाल समय',
    hint: 'यो कम्प्युटर जहाँ भए पनि नेपालको मिति र समय देखाउनुहोस्। पात्रोको आज र घण्टाको घण्टी यसैअनुसार चल्छन्; कार्यहरू यो कम्प्युटरकै दिनमा रहन्छन्।',
  },
  showAd: {
    label: 'पात्रोमा ई.सं. मिति देखाउनुहोस्',
    hint: 'तलबाट खुल्ने पात्रोको हरेक दिनको कुनामा ई.सं. गते पनि देखिन्छ, ई.सं. महिना सुरु हुने ठाउँमा महिनाको छोटो नाम सहित।',
  },
  showTithi: {
    label: 'पात्रोमा तिथि देखाउनुहोस्',
    hint: 'छापिएका पात्रोमा जस्तै तलबाट खुल्ने पात्रोको हरेक दिनमा सूर्योदयको तिथि देखिन्छ, पूर्णिमा र औंसी चन्द्रमाका रूपमा। चान्द्र महिना र तिथि हेर्न दिनमाथि माउस राख्नुहोस्।',
  },
  showFestivals: {
    label: 'चाडपर्व र बिदा देखाउनुहोस्',
    hint: 'पात्रोमा शनिबार र सार्वजनिक बिदा रातो देखिन्छन्, र हरेक चाडपर्वको नाम पात्रोका नियमअनुसार निकालिएको दिनमा देखिन्छ। बिदाको आधिकारिक सूची नेपाल सरकारले हरेक वर्ष प्रकाशित गर्छ।',
  },
  appearance: 'रूप',
  backgroundColour: 'पृष्ठभूमिको रङ',
  textColour: 'अक्षरको रङ',
  colourCode: (colour) => `${colour}को कोड`,
  colourCodeHint: '#rrggbb का रूपमा',
  backgroundOpacity: 'पृष्ठभूमिको अपारदर्शिता',
  opacityHint: 'माउस माथि हुँदा विजेट पूरै अपारदर्शी हुन्छ।',
  status: {
    voiceSpeaking: 'बोल्दैछ…',
    voiceSpoke: 'कम्प्युटरकै आवाजले बोल्यो।',
    voiceMissing: 'यो वेबभ्युमा बोल्ने इन्जिन छैन।',
    bellRang: 'घण्टी बज्यो।',
    bellMissing: 'यो वेबभ्युमा ध्वनि इन्जिन छैन।',
    appearanceReset: 'रूप पहिलेकै बनाइयो।',
    writeFailed: 'त्यो परिवर्तन सुरक्षित गर्न सकिएन।',
  },
  chiming: (strikes) => `${n(strikes)} पटक घण्टी बज्दैछ, त्यसपछि समय सुनाइन्छ।`,
  // The engine's reason is an English code: left out here.
  voiceFailed: () => 'आवाजले बोल्न सकेन।',
  platform: {
    windows: {
      startupHint: 'Windows सुरु हुँदा Velmorane चलाउनुहोस्',
      startupAdded: 'Windows सुरु हुँदा चल्ने कार्यक्रममा थपियो।',
      startupRemoved: 'Windows सुरु हुँदा चल्ने कार्यक्रमबाट हटाइयो।',
      startupFailed: 'Windows सुरु हुँदा चल्ने सेटिङ बदल्न सकिएन।',
      reminderHint: 'आज सकिनुपर्ने वा म्याद नाघेका कार्य हुँदा दिनमा एक पटक ट्रे आइकनबाट सूचना',
      aboutOffline: offlineNp('Windows मा पहिल्यै भएको आवाज', 'तपाईंकै AppData फोल्डर'),
    },
    linux: {
      startupHint: 'लग इन गर्दा Velmorane चलाउनुहोस्',
      startupAdded: 'लग इन गर्दा चल्ने कार्यक्रममा थपियो।',
      startupRemoved: 'लग इन गर्दा चल्ने कार्यक्रमबाट हटाइयो।',
      startupFailed: 'लग इन गर्दा चल्ने सेटिङ बदल्न सकिएन।',
      reminderHint: 'आज सकिनुपर्ने वा म्याद नाघेका कार्य हुँदा दिनमा एक पटक डेस्कटप सूचना',
      aboutOffline: offlineNp('यो कम्प्युटरमा पहिल्यै भएको आवाज', 'तपाईंकै डाटा फोल्डर'),
    },
  },
  aboutLead:
    'Velmorane नेपाली पात्रोका लागि सधैं माथि रहने सानो डेस्क विजेट हो। यसले घडीको छेउमा आजको विक्रम संवत् मिति देखाउँछ, मितिमा थिच्दा पूरा वि.सं. महिना खोल्छ, घण्टीमा घण्टा गन्छ, र कार्यसूची राख्छ जसको म्यादले घण्टीको रङ बदल्छ — त्यसैले छुटेको कार्य केही नखोली देखिन्छ।',
  application: 'एप',
  name: 'नाम',
  version: 'संस्करण',
  licence: 'इजाजतपत्र',
  licenceText: 'MIT License — प्रतिलिपि अधिकारको सूचना राखेर प्रयोग गर्न, नक्कल गर्न, बदल्न र बाँड्न स्वतन्त्र।',
  yourData: 'तपाईंको डाटा',
  dataHint: 'सेटिङ र कार्यहरू यो फोल्डरमा दुई JSON फाइल हुन्; ब्याकअप राख्न यसलाई नक्कल गर्नुहोस्।',
  dataFolder: 'फोल्डर',
  openDataFolder: 'डाटा फोल्डर खोल्नुहोस्',
  openFolderFailed: 'डाटा फोल्डर खोल्न सकिएन।',
  thirdParty: 'अरूका कृतिको सूचना',
  thirdPartyHint: 'Velmorane सँग अरूका यी कृति आउँछन्, हरेक आफ्नै इजाजतपत्रमा:',
  shippedWithPages: 'विन्डोहरूभित्र',
  shippedWithHost: 'यो प्रणालीमा कार्यक्रमले प्रयोग गर्ने',
};

export const SETTINGS_TEXTS: TextTable<SettingsTexts> = { en, np };

export function settingsTexts(language: Language): SettingsTexts {
  return textsOf(SETTINGS_TEXTS, language);
}
