import type { Language } from '../bs';
import { numberText, textsOf, type TextTable } from '../texts';
import type { Repeat } from './repeat';
import type { TaskStatus } from './status';

type Count = (count: number) => string;

/** Every text the tasks window shows, tooltips and messages included. */
export interface TasksTexts {
  loading: string;
  title: string;
  nothingPending: string;
  subtitle: (pending: number, overdue: number, today: number) => string;
  noTasks: string;
  noMatch: string;
  showOlder: Count;
  close: string;
  listLabel: string;
  statusLabels: Readonly<Record<TaskStatus, string>>;
  filterLabels: Readonly<Record<TaskStatus | 'pending' | 'all', string>>;
  filtersLabel: string;
  statusFilterLabel: string;
  rangeFrom: string;
  rangeTo: string;
  clearDates: string;
  rangeToggle: string;
  // The add and edit forms.
  taskTitle: string;
  titlePlaceholder: string;
  titleCount: (length: number, max: number) => string;
  endDate: string;
  adDate: string;
  adPlaceholder: string;
  adFormat: string;
  bsDate: string;
  bsPlaceholder: string;
  pickOnCalendar: string;
  pickerLabel: string;
  repeats: string;
  repeatChoices: Readonly<Record<Repeat, string>>;
  add: string;
  save: string;
  cancel: string;
  edit: string;
  editTitle: string;
  needsTitle: string;
  bsSeriesRange: string;
  taskAdded: string;
  taskSaved: string;
  writeFailed: string;
  writeMessages: Readonly<Record<'reopen' | 'complete' | 'transfer' | 'delete' | 'skip', string>>;
  /** An occurrence deleted with none after it in the BS table: the series went with it. */
  lastOccurrence: string;
  bsFormat: string;
  bsYears: string;
  bsMonth: string;
  bsMonthLength: (month: string, year: number, days: number) => string;
  // A row and its buttons, named with the task.
  rowName: (title: string, status: string) => string;
  completeTask: (title: string) => string;
  reopenTask: (title: string) => string;
  transferTask: (title: string) => string;
  movedTimes: string;
  // The cards.
  detailLabel: string;
  closeCard: string;
  created: string;
  transferred: string;
  completed: string;
  doneBefore: string;
  nextDay: string;
  complete: string;
  reopen: string;
  remove: string;
  confirmDelete: string;
  deleteQuestion: string;
  seriesQuestion: string;
  deleteOne: string;
  deleteSeries: string;
  confirmComplete: string;
  confirmMove: string;
  thisOne: string;
  next: string;
  seriesEnds: string;
  from: string;
  to: string;
  alreadyMoved: string;
  move: string;
  times: Count;
  bsSuffix: string;
  repeatShort: Readonly<Record<'yearly' | 'monthly' | 'weekly', string>>;
  everyYearOn: (monthDay: string) => string;
  everyMonthOn: (day: number) => string;
  everyWeekday: (weekday: string) => string;
  adMonths: readonly string[];
  adWeekdays: readonly string[];
}

const en: TasksTexts = {
  loading: 'Loading tasks…',
  title: 'Tasks',
  nothingPending: 'Nothing pending.',
  subtitle: (pending, overdue, today) => `${pending} pending · ${overdue} overdue · ${today} due today`,
  noTasks: 'No tasks yet. Add the first one above.',
  noMatch: 'No tasks match these filters.',
  showOlder: (count) =>
    count === 1 ? 'Show 1 completed task older than a year' : `Show ${count} completed tasks older than a year`,
  close: 'Close',
  listLabel: 'Tasks',
  statusLabels: { overdue: 'Overdue', today: 'Due today', upcoming: 'Upcoming', completed: 'Completed' },
  filterLabels: {
    pending: 'Pending',
    overdue: 'Overdue',
    today: 'Due today',
    upcoming: 'Upcoming',
    completed: 'Completed',
    all: 'All',
  },
  filtersLabel: 'Filters',
  statusFilterLabel: 'Status filter',
  rangeFrom: 'End date from',
  rangeTo: 'to',
  clearDates: 'Clear dates',
  rangeToggle: 'End date range',
  taskTitle: 'Task',
  titlePlaceholder: 'What needs doing?',
  titleCount: (length, max) => `${length}/${max}`,
  endDate: 'End date',
  adDate: 'End date',
  adPlaceholder: 'YYYY-MM-DD',
  adFormat: 'Type the AD date as year-month-day, for example 2027-01-02.',
  bsDate: 'BS date',
  bsPlaceholder: '2082-08-29',
  pickOnCalendar: 'Pick on the BS calendar',
  pickerLabel: 'Pick a BS date',
  repeats: 'Repeats',
  repeatChoices: {
    none: 'Does not repeat',
    yearly: 'Every year (BS date)',
    monthly: 'Every month (BS day)',
    weekly: 'Every week',
  },
  add: 'Add',
  save: 'Save',
  cancel: 'Cancel',
  edit: 'Edit',
  editTitle: 'Edit task',
  needsTitle: 'A task needs a title.',
  bsSeriesRange: 'A task that repeats by the BS calendar needs a date from BS 2000 to 2090.',
  taskAdded: 'Task added.',
  taskSaved: 'Task saved.',
  writeFailed: 'Could not save that change.',
  writeMessages: {
    reopen: 'Task reopened.',
    complete: 'Task completed.',
    transfer: 'Moved to the next day.',
    delete: 'Task deleted.',
    skip: 'This occurrence deleted; the series goes on.',
  },
  lastOccurrence: 'That was the last occurrence the calendar holds, so the series was deleted.',
  bsFormat: 'Type the BS date as year-month-day, for example 2082-08-29.',
  bsYears: 'BS dates run from 2000 to 2090 here.',
  bsMonth: 'A BS month is 01 to 12.',
  bsMonthLength: (month, year, days) => `${month} ${year} has ${days} days.`,
  rowName: (title, status) => `${title}, ${status}`,
  completeTask: (title) => `Mark “${title}” complete`,
  reopenTask: (title) => `Reopen “${title}”`,
  transferTask: (title) => `Transfer “${title}” to the next day`,
  movedTimes: 'Times moved to the next day',
  detailLabel: 'Task detail',
  closeCard: 'Close',
  created: 'Created',
  transferred: 'Transferred',
  completed: 'Completed',
  doneBefore: 'Done before',
  nextDay: 'Next day',
  complete: 'Complete',
  reopen: 'Reopen',
  remove: 'Delete',
  confirmDelete: 'Confirm delete',
  deleteQuestion: 'Delete this task?',
  seriesQuestion: 'This task repeats. Delete only this occurrence, or the whole series?',
  deleteOne: 'Delete this one',
  deleteSeries: 'Delete the series',
  confirmComplete: 'Mark this task complete?',
  confirmMove: 'Move this task to the next day?',
  thisOne: 'This one',
  next: 'Next',
  seriesEnds: 'The series ends here',
  from: 'From',
  to: 'To',
  alreadyMoved: 'Already moved',
  move: 'Move',
  times: (count) => `${count} ${count === 1 ? 'time' : 'times'}`,
  bsSuffix: 'BS',
  repeatShort: { yearly: 'Yearly', monthly: 'Monthly', weekly: 'Weekly' },
  everyYearOn: (monthDay) => `Every year on ${monthDay} (BS)`,
  everyMonthOn: (day) => `Every BS month on day ${day}`,
  everyWeekday: (weekday) => `Every ${weekday}`,
  adMonths: ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'],
  adWeekdays: ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'],
};

const n = (count: number) => numberText(count, 'np');

const np: TasksTexts = {
  loading: 'कार्यहरू खुल्दै…',
  title: 'कार्यहरू',
  nothingPending: 'कुनै कार्य बाँकी छैन।',
  subtitle: (pending, overdue, today) => `${n(pending)} बाँकी · ${n(overdue)} म्याद नाघेका · ${n(today)} आज सकिनुपर्ने`,
  noTasks: 'अहिलेसम्म कुनै कार्य छैन। माथि पहिलो कार्य थप्नुहोस्।',
  noMatch: 'यी छनोटसँग मिल्ने कुनै कार्य छैन।',
  showOlder: (count) => `एक वर्षभन्दा पुराना ${n(count)} सकिएका कार्य देखाउनुहोस्`,
  close: 'बन्द गर्नुहोस्',
  listLabel: 'कार्यहरू',
  statusLabels: { overdue: 'म्याद नाघेको', today: 'आज सकिनुपर्ने', upcoming: 'आउँदै', completed: 'सकिएको' },
  filterLabels: {
    pending: 'बाँकी',
    overdue: 'म्याद नाघेका',
    today: 'आज सकिनुपर्ने',
    upcoming: 'आउँदै',
    completed: 'सकिएका',
    all: 'सबै',
  },
  filtersLabel: 'छनोट',
  statusFilterLabel: 'अवस्थाअनुसार छनोट',
  rangeFrom: 'अन्तिम मिति देखि',
  rangeTo: 'सम्म',
  clearDates: 'मिति हटाउनुहोस्',
  rangeToggle: 'अन्तिम मितिको दायरा',
  taskTitle: 'कार्य',
  titlePlaceholder: 'के गर्नुपर्छ?',
  titleCount: (length, max) => `${n(length)}/${n(max)}`,
  endDate: 'अन्तिम मिति',
  adDate: 'अन्तिम मिति (ई.सं.)',
  adPlaceholder: 'वर्ष-महिना-दिन',
  adFormat: 'ई.सं. मिति वर्ष-महिना-दिन गरी लेख्नुहोस्, जस्तै २०२७-०१-०२।',
  bsDate: 'वि.सं. मिति',
  bsPlaceholder: '२०८२-०८-२९',
  pickOnCalendar: 'वि.सं. पात्रोमा छान्नुहोस्',
  pickerLabel: 'वि.सं. मिति छान्नुहोस्',
  repeats: 'दोहोरिने',
  repeatChoices: {
    none: 'दोहोरिँदैन',
    yearly: 'हरेक वर्ष (वि.सं. मिति)',
    monthly: 'हरेक महिना (वि.सं. गते)',
    weekly: 'हरेक हप्ता',
  },
  add: 'थप्नुहोस्',
  save: 'सुरक्षित गर्नुहोस्',
  cancel: 'रद्द गर्नुहोस्',
  edit: 'सम्पादन',
  editTitle: 'कार्य सम्पादन',
  needsTitle: 'कार्यको शीर्षक चाहिन्छ।',
  bsSeriesRange: 'वि.सं. पात्रोअनुसार दोहोरिने कार्यको मिति वि.सं. २००० देखि २०९० भित्र हुनुपर्छ।',
  taskAdded: 'कार्य थपियो।',
  taskSaved: 'कार्य सुरक्षित भयो।',
  writeFailed: 'त्यो परिवर्तन सुरक्षित गर्न सकिएन।',
  writeMessages: {
    reopen: 'कार्य फेरि खोलियो।',
    complete: 'कार्य सकियो।',
    transfer: 'भोलिपल्टमा सारियो।',
    delete: 'कार्य मेटियो।',
    skip: 'यो पटकको कार्य मेटियो; शृङ्खला जारी छ।',
  },
  lastOccurrence: 'पात्रोमा यसपछि अर्को पटक नभएकाले पूरै शृङ्खला मेटियो।',
  bsFormat: 'वि.सं. मिति वर्ष-महिना-गते गरी लेख्नुहोस्, जस्तै २०८२-०८-२९।',
  bsYears: 'यहाँ वि.सं. मिति २००० देखि २०९० सम्म मात्र छन्।',
  bsMonth: 'वि.सं. महिना ०१ देखि १२ सम्म हुन्छ।',
  bsMonthLength: (month, year, days) => `${n(year)} ${month} मा ${n(days)} दिन हुन्छन्।`,
  rowName: (title, status) => `${title}, ${status}`,
  completeTask: (title) => `“${title}” सकिएको चिनो लगाउनुहोस्`,
  reopenTask: (title) => `“${title}” फेरि खोल्नुहोस्`,
  transferTask: (title) => `“${title}” भोलिपल्टमा सार्नुहोस्`,
  movedTimes: 'भोलिपल्टमा सारिएको पटक',
  detailLabel: 'कार्यको विवरण',
  closeCard: 'बन्द गर्नुहोस्',
  created: 'बनाइएको',
  transferred: 'सारिएको',
  completed: 'सकिएको',
  doneBefore: 'पहिले सकिएको',
  nextDay: 'भोलिपल्ट',
  complete: 'सक्नुहोस्',
  reopen: 'फेरि खोल्नुहोस्',
  remove: 'मेटाउनुहोस्',
  confirmDelete: 'मेटाउने पक्का गर्नुहोस्',
  deleteQuestion: 'यो कार्य मेटाउने?',
  seriesQuestion: 'यो कार्य दोहोरिन्छ। यो पटकको मात्र मेटाउने कि पूरै शृङ्खला?',
  deleteOne: 'यो पटकको मात्र मेटाउनुहोस्',
  deleteSeries: 'पूरै शृङ्खला मेटाउनुहोस्',
  confirmComplete: 'यो कार्य सकिएको चिनो लगाउने?',
  confirmMove: 'यो कार्य भोलिपल्टमा सार्ने?',
  thisOne: 'यो पटक',
  next: 'अर्को',
  seriesEnds: 'शृङ्खला यहीँ सकिन्छ',
  from: 'देखि',
  to: 'सम्म',
  alreadyMoved: 'पहिले सारिएको',
  move: 'सार्नुहोस्',
  times: (count) => `${n(count)} पटक`,
  bsSuffix: 'वि.सं.',
  repeatShort: { yearly: 'वार्षिक', monthly: 'मासिक', weekly: 'साप्ताहिक' },
  everyYearOn: (monthDay) => `हरेक वर्ष ${monthDay} गते (वि.सं.)`,
  everyMonthOn: (day) => `हरेक वि.सं. महिनाको ${n(day)} गते`,
  everyWeekday: (weekday) => `हरेक ${weekday}`,
  adMonths: [
    'जनवरी', 'फेब्रुअरी', 'मार्च', 'अप्रिल', 'मे', 'जुन',
    'जुलाई', 'अगस्ट', 'सेप्टेम्बर', 'अक्टोबर', 'नोभेम्बर', 'डिसेम्बर',
  ],
  adWeekdays: ['आइत', 'सोम', 'मंगल', 'बुध', 'बिहि', 'शुक्र', 'शनि'],
};

export const TASKS_TEXTS: TextTable<TasksTexts> = { en, np };

export function tasksTexts(language: Language): TasksTexts {
  return textsOf(TASKS_TEXTS, language);
}
